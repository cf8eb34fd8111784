// The private PulseAudio server the audio tests record from leaves nothing behind.
#include "audio/support/pulse_server.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

using glimra::audio_testing::PulseServer;

namespace {

bool Alive(pid_t pid) {
    return kill(pid, 0) == 0 || errno != ESRCH;
}

// The sources a client of `server` lists through pactl, one name a line.
std::string Sources(const PulseServer& server) {
    std::string command;
    for (const auto& [name, value] : server.Environment())
        command += name + "='" + value + "' ";
    command += "pactl list short sources 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    pclose(pipe);
    return out;
}

TEST(PulseServer, TwoServersServeTheirOwnSourceAndLeaveNoProcessOrFolder) {
    auto first = std::make_unique<PulseServer>();
    auto second = std::make_unique<PulseServer>();
    EXPECT_NE(first->Address(), second->Address());
    const std::string folders[] = {first->Folder(), second->Folder()};
    const pid_t pids[] = {first->Pid(), second->Pid()};
    for (const auto* server : {first.get(), second.get()}) {
        EXPECT_TRUE(Alive(server->Pid()));
        EXPECT_TRUE(std::filesystem::exists(server->Folder() + "/native"));
        EXPECT_NE(Sources(*server).find(server->SourceName()), std::string::npos)
            << Sources(*server);
    }
    first.reset();
    EXPECT_FALSE(Alive(pids[0]));
    EXPECT_FALSE(std::filesystem::exists(folders[0]));
    // The other one is untouched by the first one's end.
    EXPECT_NE(Sources(*second).find(second->SourceName()), std::string::npos);
    second.reset();
    EXPECT_FALSE(Alive(pids[1]));
    EXPECT_FALSE(std::filesystem::exists(folders[1]));
}

} // namespace
