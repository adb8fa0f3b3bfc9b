// The game killed (SIGKILL) while it saves, at many points: afterwards every file must read with the
// game's own readers and hold exactly its old or its new content, the saves' files must have changed
// in the order the saves write them, and whatever temporaries the killed writes left must not show.
//
// Two ways of choosing the point. Random delays spread over the length of an uninterrupted save, as a
// crash would fall; GG_KILL_RUNS sets how many (default 200). And, where the system lets a parent
// trace its child, a kill right before and right after every file-system call of the whole run, so no
// step of a write is left out by chance.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SaveScene.h"
#include "SaveSceneTest.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int kill_runs() {
    const char* env = std::getenv("GG_KILL_RUNS");
    if (!env) return 200;
    const int n = std::atoi(env);
    return n > 0 ? n : 200;
}

// Exit codes of a traced child that could not be set up.
constexpr int kNoTracing = 77;
constexpr int kNoFilter = 78;

// Makes the calling process stop for its tracer before each system call through which a save reads,
// writes, flushes, renames or removes a file; every other call runs untraced, so the child is not
// stopped thousands of times while the screens render text. The filter goes by call number alone:
// the child makes native calls of this build's architecture only.
bool stop_at_file_system_calls() {
    std::vector<int> calls = {SYS_openat, SYS_write,    SYS_fchmod,   SYS_fsync,    SYS_fdatasync,
                              SYS_close,  SYS_renameat, SYS_unlinkat, SYS_ftruncate};
#ifdef SYS_open
    calls.push_back(SYS_open);
#endif
#ifdef SYS_rename
    calls.push_back(SYS_rename);
#endif
#ifdef SYS_renameat2
    calls.push_back(SYS_renameat2);
#endif
#ifdef SYS_unlink
    calls.push_back(SYS_unlink);
#endif
    std::vector<sock_filter> program;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (int call : calls) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// What the kills found, for the failure messages and the summary line.
struct KillTally {
    int kills = 0;
    int finished_first = 0;      // the save was through before the signal came
    std::map<int, int> reached;  // files holding the new content -> kills that left that many
    std::size_t temporaries = 0;
    int faults = 0;

    std::string summary() const {
        std::string s = std::to_string(kills) + " kills, " + std::to_string(finished_first) +
                        " after the save had ended; new files left by a kill:";
        for (const auto& [files, count] : reached)
            s += " " + std::to_string(files) + "x" + std::to_string(count);
        s += "; temporaries left: " + std::to_string(temporaries) + "; faults: " + std::to_string(faults);
        return s;
    }
};

class KillDuringSaveTest : public SaveSceneTest {
 protected:
    // Judges the files after one kill and puts them back as they were before the save.
    void after_kill(const std::string& where, KillTally& tally) {
        const SaveProgress progress = save_progress(scene->files(), old, fresh);
        std::vector<std::string> faults = progress.faults;
        if (progress.overall() < 0)
            faults.push_back("a later save's file changed before an earlier save was through");
        for (std::string& fault : scene->reader_faults()) faults.push_back(std::move(fault));
        ++tally.reached[progress.overall()];
        tally.temporaries = scene->temporaries().size();
        if (!faults.empty()) {
            ++tally.faults;
            // The first few are enough to see what goes wrong; the summary counts them all.
            if (tally.faults <= 5)
                for (const std::string& fault : faults) ADD_FAILURE() << where << ": " << fault;
        }
        scene->restore(old);
    }
};

TEST_F(KillDuringSaveTest, KilledAtRandomMomentsEveryFileIsWholeAndOldOrNew) {
    // Runs every save in a child and kills it `kill_after` past the press (never, when negative).
    // Returns the time from the press until the child was gone.
    auto run_once = [&](std::chrono::nanoseconds kill_after, bool& killed) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            const char ready = 'r';
            if (::write(fds[1], &ready, 1) != 1) ::_exit(2);
            ::_exit(scene->press_all() ? 0 : 1);
        }
        ::close(fds[1]);
        char ready = 0;
        EXPECT_EQ(::read(fds[0], &ready, 1), 1);
        ::close(fds[0]);
        const auto start = Clock::now();
        if (kill_after.count() >= 0) {
            std::this_thread::sleep_for(kill_after);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        const auto took = Clock::now() - start;
        killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        return took;
    };

    std::vector<Clock::duration> durations;
    for (int i = 0; i < 5; ++i) {
        bool killed = false;
        durations.push_back(run_once(std::chrono::nanoseconds(-1), killed));
        ASSERT_EQ(scene->files(), fresh) << "an uninterrupted save in a child wrote something else";
        scene->restore(old);
    }
    std::sort(durations.begin(), durations.end());
    const auto save_time =
        std::chrono::duration_cast<std::chrono::nanoseconds>(durations[durations.size() / 2]);
    // A little beyond the end, so the last writes (and a kill that comes too late) are covered too.
    const auto spread = save_time * 5 / 4;

    std::mt19937 random(20240611);
    std::uniform_int_distribution<long long> delay(0, spread.count());
    KillTally tally;
    const int runs = kill_runs();
    for (int run = 0; run < runs; ++run) {
        const std::chrono::nanoseconds after(delay(random));
        bool killed = false;
        run_once(after, killed);
        ++tally.kills;
        if (!killed) ++tally.finished_first;
        after_kill("kill " + std::to_string(run) + " after " + std::to_string(after.count() / 1000) + " us",
                   tally);
    }
    std::cout << "[ kills    ] save takes " << save_time.count() / 1000 << " us; delays 0.."
              << spread.count() / 1000 << " us; " << tally.summary() << "\n";
    RecordProperty("kills", tally.summary());
    EXPECT_EQ(tally.faults, 0) << tally.summary();
    // Kills that all came before the first write or after the last would prove nothing.
    EXPECT_GE(tally.reached.size(), 3u) << tally.summary();
}

TEST_F(KillDuringSaveTest, KilledBeforeAndAfterEveryFileSystemCallEveryFileIsWholeAndOldOrNew) {
    // Runs the saves in a traced child and kills it at its `kill_at`-th stop; 0 lets it run to the end.
    // Returns the number of stops seen, or a negative code when the system does not allow the tracing.
    auto traced_run = [&](long kill_at, bool& killed) -> long {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kNoTracing);
            ::raise(SIGSTOP);
            if (!stop_at_file_system_calls()) ::_exit(kNoFilter);
            ::_exit(scene->press_all() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status)) return -WEXITSTATUS(status);
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                 reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL));
        long stops = 0;
        int deliver = 0;
        auto request = PTRACE_CONT;
        for (;;) {
            ::ptrace(request, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
            deliver = 0;
            request = PTRACE_CONT;
            if (::waitpid(child, &status, 0) != child) break;
            if (WIFEXITED(status) || WIFSIGNALED(status)) break;
            const bool before_call = (status >> 8) == (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8));
            const bool after_call = WSTOPSIG(status) == (SIGTRAP | 0x80);
            if (!before_call && !after_call) {
                deliver = WSTOPSIG(status);
                continue;
            }
            if (++stops == kill_at) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
            // Stopped before a call: stop once more right after it.
            if (before_call) request = PTRACE_SYSCALL;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter) return -kNoFilter;
        killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        return stops;
    };

    bool killed = false;
    scene->restore(old);  // so the counting run takes the path of every later one
    const long total = traced_run(0, killed);
    if (total == -kNoTracing) GTEST_SKIP() << "this system does not let a process trace its child";
    if (total == -kNoFilter) GTEST_SKIP() << "this system does not let a process filter its system calls";
    ASSERT_GT(total, 0);
    ASSERT_EQ(scene->files(), fresh);
    scene->restore(old);

    KillTally tally;
    for (long at = 1; at <= total; ++at) {
        traced_run(at, killed);
        ++tally.kills;
        if (!killed) ++tally.finished_first;
        after_kill("kill at stop " + std::to_string(at) + " of " + std::to_string(total), tally);
    }
    std::cout << "[ kills    ] " << total << " stops at file-system calls in the save; " << tally.summary()
              << "\n";
    RecordProperty("kills", tally.summary());
    EXPECT_EQ(tally.faults, 0) << tally.summary();
    // Every file boundary of the run is reached by some kill.
    for (int files = 0; files <= static_cast<int>(total_files()); ++files)
        EXPECT_GT(tally.reached[files], 0)
            << "no kill left exactly " << files << " new files; " << tally.summary();
}

}  // namespace
