// A window built in code: the capture control, Start and Stop, and a label that follows the
// capture through the control's events.
//
//   form_in_code [--out FILE] [--auto-seconds N]
//
// --auto-seconds starts a capture as the window shows, stops it after N seconds and closes the
// window; the exit code then says whether the capture succeeded.
#include "control/glimra.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Describe(const TCaptureResult& result) {
    const char* how[] = {"time limit", "stopped", "aborted", "failed"};
    return std::string("Ended (") + how[result.How] + "): " + std::to_string(result.Frames) +
           " frames, " + std::to_string(result.Dropped) + " dropped, " +
           std::to_string(result.ElapsedMS) + " ms";
}

} // namespace

int main(int argc, char** argv) {
    std::string out = "/tmp/form_in_code.avi";
    int autoSeconds = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--out") out = argv[i + 1];
        else if (flag == "--auto-seconds") autoSeconds = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: %s [--out FILE] [--auto-seconds N]\n", argv[0]);
            return 2;
        }
    }
    const bool automatic = autoSeconds > 0;

    Application->Initialize();
    auto* form = new TForm(Application);
    form->Caption("Glimra: a form in code");
    form->SetBounds(100, 100, 420, 220);

    auto* glimra = new TGlimra(form);
    glimra->Parent(form);
    glimra->SetBounds(8, 8, 168, 147);
    glimra->Caption("Camera");
    auto* start = new TButton(form);
    start->Parent(form);
    start->SetBounds(190, 8, 100, 25);
    start->Caption("Start");
    auto* stop = new TButton(form);
    stop->Parent(form);
    stop->SetBounds(300, 8, 100, 25);
    stop->Caption("Stop");
    auto* status = new TLabel(form);
    status->Parent(form);
    status->SetBounds(190, 44, 220, 100);
    status->Caption("Ready");

    // Unattended, errors go to the label and stderr rather than to a dialog nobody answers.
    glimra->Messages(!automatic);
    glimra->ActivateWindow(true);
    glimra->ConnectDriver(true);
    glimra->Yield(true); // the capture runs on its own thread; the window stays live

    int exitCode = automatic ? 1 : 0;
    start->OnClick([&](TObject*) {
        glimra->SetDefaultFileName(out);
        glimra->StartCapture(true);
    });
    stop->OnClick([&](TObject*) { glimra->CaptureStop(true); });
    glimra->OnError([&](TObject*, int id, const std::string& text) {
        status->Caption("Error " + std::to_string(id) + ": " + text);
        std::fprintf(stderr, "error %d: %s\n", id, text.c_str());
    });
    glimra->OnProgress([&](TObject*, const TCaptureProgress& p) {
        status->Caption("Capturing: " + std::to_string(p.Frames) + " frames, " +
                        std::to_string(p.Dropped) + " dropped, " +
                        std::to_string(p.ElapsedMS / 1000.0).substr(0, 4) + " s");
        if (automatic && p.ElapsedMS >= unsigned(autoSeconds) * 1000) stop->Click();
    });
    glimra->OnCaptureEnded([&](TObject*, const TCaptureResult& result) {
        status->Caption(Describe(result) + "\n" + result.FileName);
        std::printf("%s -> %s\n", Describe(result).c_str(), result.FileName.c_str());
        if (!automatic) return;
        exitCode = result.How == ceFailed || result.Frames == 0 ? 1 : 0;
        form->ModalResult(mrOk);
    });
    if (automatic) form->OnShow([&](TObject*) { start->Click(); });

    form->ShowModal();
    delete form;
    return exitCode;
}
