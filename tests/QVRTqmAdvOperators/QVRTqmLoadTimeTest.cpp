#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs a probe program with exactly the given environment and returns what it printed.
std::string RunProgram(const char* program, const char* argument, const std::vector<std::string>& environment) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string out;
  std::array<char, 256> buffer;
  ssize_t n;
  while ((n = read(pipeFds[0], buffer.data(), buffer.size())) > 0) out.append(buffer.data(), n);
  close(pipeFds[0]);
  if (rc != 0) return "spawn failed";
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) out += "killed by signal " + std::to_string(WTERMSIG(status)) + "\n";
  return out;
}

std::string RunProbe(const std::vector<std::string>& environment) {
  return RunProgram(QVRTQM_SWITCH_PROBE, nullptr, environment);
}

const std::vector<std::string> kAllSet = {"Print_For_Tqm_services=3", "Cancel_NewRefineVersion_Kpl3=1",
                                          "Print_For_Debug_Mesh2Quad=-2", "USE_Ylm_INSTANTMESHES=qex"};

}  // namespace

TEST(QVRTqmLoadTimeTest, SwitchesAreOffWhenDebuggingIsUnavailable) {
  std::string out = RunProbe(kAllSet);
  EXPECT_NE(out.find("load 0 0 0 (null) QVRTqmMesh2Quad\n"), std::string::npos) << out;
}

TEST(QVRTqmLoadTimeTest, SwitchesAreReadOnceAtLoad) {
  std::vector<std::string> env = kAllSet;
  env.push_back("QVRPWX_DEBUG_AVAILABLE=1");
  std::string out = RunProbe(env);
  EXPECT_NE(out.find("load 3 1 -2 qex QVRTqmMesh2Quad\n"), std::string::npos) << out;
  // A change of the environment after load changes nothing, the text switch included.
  EXPECT_NE(out.find("after 3 1 -2 qex QVRTqmMesh2Quad\n"), std::string::npos) << out;
}

TEST(QVRTqmLoadTimeTest, UnsetOrNonNumericSwitchesReadAsZero) {
  std::string out = RunProbe({"QVRPWX_DEBUG_AVAILABLE=1", "Print_For_Tqm_services=yes"});
  EXPECT_NE(out.find("load 0 0 0 (null) QVRTqmMesh2Quad\n"), std::string::npos) << out;
}

// Loading registers the services builder (an object builder) and the remesher interface;
// unloading undoes both, so that the platform never calls into unmapped code; a second load
// works as the first.
TEST(QVRTqmLoadTimeTest, UnloadUndoesEveryRegistration) {
  const std::string out = RunProgram(QVRTQM_UNLOAD_PROBE, QVRTQM_LIBRARY, {});
  const std::string registered = "QVRILQZPravocOpeItfBldrImpl 1 1 1 1\n";
  // A library that goes leaves nothing behind; one the sanitizer's loader keeps mapped keeps working.
  const std::string gone = "unloaded (none) 0 0 0 0\n", kept = "kept " + registered;
#ifdef QVRTQM_UNLOAD_MAY_KEEP_MAPPED
  const std::vector<std::string> outcomes = {gone, kept};
#else
  const std::vector<std::string> outcomes = {gone};
#endif
  for (const std::string& afterUnload : outcomes) {
    const std::string expected = "before (none) 0 0 0 0\nloaded " + registered + afterUnload + "again " + registered +
                                 afterUnload;
    if (out == expected) return;
  }
  ADD_FAILURE() << out;
}

// The switches that operations consult when they run are read at load as well, with or without
// debugging: a run never reads the environment, which the host process may be changing.
TEST(QVRTqmLoadTimeTest, UseTimeSwitchesAreReadOnceAtLoad) {
  for (const bool debugging : {false, true}) {
    SCOPED_TRACE(debugging ? "debugging available" : "debugging unavailable");
    std::vector<std::string> env = {"Activate_TqmPrint=1", "BetterAlign=2"};
    if (debugging) env.push_back("QVRPWX_DEBUG_AVAILABLE=1");
    const std::string out = RunProbe(env);
    EXPECT_NE(out.find("load use-time 1 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("after use-time 1 2\n"), std::string::npos) << out;
  }
  EXPECT_NE(RunProbe({}).find("load use-time (null) (null)\n"), std::string::npos);
}
