// The environment's settings: each variable read by its own accessor, at the moment it is asked.
#include "vfw/settings/platform_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace settings = glimra::vfw::settings;

namespace {

// Puts back the variables a test changes.
class SavedVariables {
  public:
    // The name pointers are kept as given, so they must outlive this object, as string literals
    // do. An unset variable is stored as nullopt and not as empty text, which lets the destructor
    // tell the ones to unset from the ones to set back to "".
    explicit SavedVariables(std::vector<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    ~SavedVariables() {
        for (const auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(PlatformSettings, EachIsReadFromItsVariableWhenAskedAndEmptyIsUnset) {
    struct Case {
        const char* variable;
        // Holds a plain accessor as well as a lambda that fixes the drive letter, so one loop can
        // run them alike.
        std::function<std::string()> read;
    };
    const Case cases[] = {
        {"GLIMRA_VIDEO_SOURCE", settings::VideoSource},
        {"GLIMRA_VIDEO_CODEC", settings::VideoCodec},
        {"GLIMRA_AUDIO_SOURCE", settings::AudioSource},
        {"GLIMRA_TRACE", settings::TraceFile},
        {"GLIMRA_DRIVE_C", [] { return settings::DriveRoot('C'); }},
        {"GLIMRA_DRIVE_Q", [] { return settings::DriveRoot('Q'); }},
        {"HOME", settings::Home},
        {"DISPLAY", settings::Display},
        {"XDG_RUNTIME_DIR", settings::RuntimeDir},
    };
    std::vector<const char*> names;
    for (const Case& c : cases)
        names.push_back(c.variable);
    // Must be made before the loop, which clears HOME and DISPLAY too; later tests in this process
    // would otherwise run without them.
    const SavedVariables saved(names);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        // Also clears the "other" values that the round before left behind, so each round starts
        // with none of the listed variables set.
        for (const char* name : names)
            unsetenv(name);
        setenv(c.variable, "first", 1);
        EXPECT_EQ(c.read(), "first");
        setenv(c.variable, "second", 1); // never cached
        EXPECT_EQ(c.read(), "second");
        setenv(c.variable, "", 1);
        EXPECT_EQ(c.read(), "");
        unsetenv(c.variable);
        EXPECT_EQ(c.read(), "");
        // No accessor reads another's variable.
        for (const Case& other : cases)
            if (other.variable != c.variable) setenv(other.variable, "other", 1);
        // This variable is still unset while the rest hold "other", so an accessor that fell back
        // on one of them would return "other" here.
        EXPECT_EQ(c.read(), "");
    }
}

} // namespace
