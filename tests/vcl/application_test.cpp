// The application object: the main form, Run, Terminate, and the end of the program.
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/support/watchdog.h"
#include "support/vcl/testing.h"

#include <gmock/gmock.h>

namespace {

namespace t = glimra::testing;

// What happened in a test, in order. It lives outside the fixture because the forms and components
// write to it from their own handlers, also while being loaded or destroyed.
struct Record {
    std::vector<std::string> events;
    bool quitDuringLoading = false;
};
Record record;

// A component that posts the quit request when its stored Quit is applied, as an error
// answered with Yes does while a form loads.
class TQuitter : public TComponent {
  public:
    explicit TQuitter(TComponent* owner) : TComponent(owner) {}
    std::string ClassName() const override { return "TQuitter"; }
    bool Quit() const { return false; }
    // Only a stored "Quit = True" acts; setting False does nothing.
    void Quit(bool v) {
        if (!v) return;
        record.events.push_back("quit while loading");
        Application->Terminate();
    }
};

class TMainForm : public TForm {
  public:
    explicit TMainForm(TComponent* owner) : TForm(owner) {
        // A default that records the form's name. A test that calls OnShow again replaces it, and
        // must then record the event itself if it wants one.
        OnShow([this](TObject*) { record.events.push_back("shown " + Name()); });
        OnDestroy([this](TObject*) { record.events.push_back("destroyed " + Name()); });
        OnMessage(WM_TIMER, [this](TMessage& m) {
            // Stopped before the callback, so the timer fires once. The callback may run a modal
            // loop, in which further ticks would enter it again.
            KillTimer(Handle(), m.WParam);
            if (onTimer) onTimer();
        });
    }
    std::string ClassName() const override { return "TMainForm"; }
    std::function<void()> onTimer;

    static const char* storedForm;
    static void Register() {
        // The quitter is registered along with the main form because a derived form's stored text
        // contains one.
        Published<TQuitter>("TQuitter", "TComponent")
            .Prop("Quit", &TQuitter::Quit, &TQuitter::Quit)
            .Register();
        Published<TMainForm>("TMainForm", "TForm").Register();
        RegisterStoredForm("TMainForm", storedForm);
    }
};
const char* TMainForm::storedForm = R"(object MainForm: TMainForm
  Caption = 'Main'
  ClientWidth = 200
  ClientHeight = 100
end
)";

class TOtherForm : public TMainForm {
  public:
    using TMainForm::TMainForm;
    std::string ClassName() const override { return "TOtherForm"; }
    // Registers the base form first, as this class is published with TMainForm as its parent.
    static void Register() {
        TMainForm::Register();
        Published<TOtherForm>("TOtherForm", "TMainForm").Register();
        RegisterStoredForm("TOtherForm",
                           "object OtherForm: TOtherForm\n  Caption = 'Other'\nend\n");
    }
};

// Its stored text holds a quitter with Quit set, so merely creating this form calls Terminate,
// before Run has started.
class TQuittingForm : public TMainForm {
  public:
    using TMainForm::TMainForm;
    std::string ClassName() const override { return "TQuittingForm"; }
    static void Register() {
        TMainForm::Register();
        Published<TQuittingForm>("TQuittingForm", "TMainForm").Register();
        RegisterStoredForm("TQuittingForm", R"(object QuittingForm: TQuittingForm
  Caption = 'Quitting'
  object Quitter1: TQuitter
    Quit = True
  end
end
)");
    }
};

class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Application->Reset();
        // Cleared after Reset, so that events recorded by forms Reset may destroy do not reach the
        // new test.
        record = {};
    }
    void TearDown() override {
        // Removed here so that one test's modal handler does not answer windows in the next.
        t::OnModalShown(nullptr);
        Application->Reset();
    }
};

TEST_F(ApplicationTest, TheFirstFormCreatedIsTheMainForm) {
    TMainForm* main = nullptr;
    TOtherForm* other = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(other);
    EXPECT_EQ(Application->MainForm(), main);
    EXPECT_EQ(main->Owner(), Application);
    EXPECT_EQ(other->Owner(), Application);
    EXPECT_EQ(main->Caption(), "Main");
    EXPECT_EQ(main->ClientWidth(), 200);
    EXPECT_FALSE(main->HandleAllocated()) << "loading shows nothing";
}

TEST_F(ApplicationTest, RunShowsTheMainFormUntilItIsClosedThenDestroysTheForms) {
    TMainForm* main = nullptr;
    TOtherForm* other = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(other);
    // The form is closed from within the running loop: showing it starts a 10 ms timer, whose
    // callback posts WM_CLOSE for the loop to handle.
    main->onTimer = [&] {
        record.events.push_back("closing");
        PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
    };
    main->OnShow([&](TObject*) {
        record.events.push_back("shown MainForm");
        SetTimer(main->Handle(), 1, 10);
    });
    Watchdog watchdog(5000);
    Application->Run();
    EXPECT_FALSE(watchdog.Fired());
    // The forms go in reverse order of creation. The other form is destroyed without a "shown"
    // event, since Run shows only the main form.
    EXPECT_THAT(record.events, ::testing::ElementsAre("shown MainForm", "closing",
                                                      "destroyed OtherForm", "destroyed MainForm"));
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(ApplicationTest, TerminateWhileLoadingEndsTheLoopOnceRunHasShownTheMainForm) {
    TQuittingForm* main = nullptr;
    Application->CreateForm(main);
    // The request is already noted before Run, yet the events below expect the main form to be
    // shown once before the loop ends.
    EXPECT_TRUE(Application->Terminated());
    Watchdog watchdog(5000);
    Application->Run();
    EXPECT_FALSE(watchdog.Fired()) << "the loop should end at once";
    EXPECT_THAT(record.events, ::testing::ElementsAre("quit while loading", "shown QuittingForm",
                                                      "destroyed QuittingForm"));
}

TEST_F(ApplicationTest, AModalFormOpenWhenTheApplicationEndsReturnsCancel) {
    TMainForm* main = nullptr;
    Application->CreateForm(main);
    // Starts as a value other than the expected one, so mrCancel can only come from ShowModal.
    TModalResult result = mrNone;
    main->onTimer = [&] {
        // Owned by the application and not deleted here; the component count at the end proves
        // that the application destroyed it.
        auto* box = new TForm(Application); // as the About box is
        auto* ok = new TBitBtn(box);
        ok->Kind(bkOK);
        ok->Parent(box);
        // Set before ShowModal, which does not return until its loop ends. Terminate is thus
        // called from inside the modal loop, nested in the timer callback of the main loop.
        t::OnModalShown([](t::ModalWindow&) { Application->Terminate(); });
        result = box->ShowModal();
        record.events.push_back("modal returned");
    };
    main->OnShow([&](TObject*) { SetTimer(main->Handle(), 1, 10); });
    Watchdog watchdog(5000);
    Application->Run();
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(result, mrCancel);
    // ShowModal has to return before Run destroys the main form. No "shown" event appears because
    // this test's OnShow only starts the timer, and the box is a plain TForm that records nothing.
    EXPECT_THAT(record.events, ::testing::ElementsAre("modal returned", "destroyed MainForm"));
    EXPECT_EQ(Application->ComponentCount(), 0) << "the box is destroyed with the other forms";
}

} // namespace
