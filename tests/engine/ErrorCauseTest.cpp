// Why a job failed, as the engine tells it beside the result code: for outputs refused when they are set,
// for a disk that fills or turns read-only while the job writes, and for sources that cannot be read.
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// A job's result and its cause, and what was left in the output folder.
struct Failure
{
    int result = 0;
    int cause = -1;
    int filesLeft = -1;
    bool operator==(const Failure &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Failure &f)
{
    return out << "result " << f.result << ", cause " << f.cause << ", files left " << f.filesLeft;
}

// Converts (stream copy) and joins `source` into `folder`, calling `beforeStart` once both output paths are
// set; each job's result (its Start's, or the first failing call's), cause and the files left behind.
std::pair<Failure, Failure> convertAndJoinInto(
    const std::string &source, const std::string &folder, const std::function<void()> &beforeStart = [] {})
{
    std::pair<Failure, Failure> out;
    MEDIA_HANDLE convert = apiMediaConvertCreate();
    int converted = apiMediaConvertSetInputMedia(convert, source.c_str());
    if (converted > 0)
        converted = apiMediaConvertSetOutputPath(convert, (folder + "/converted.mp4").c_str());
    MEDIA_HANDLE join = apiMediaJoinCreate();
    int joined = apiMediaJoinSetOutputPath(join, (folder + "/joined.mp4").c_str());
    if (joined > 0 && (apiMediaJoinAddMediaClip(join, source.c_str(), 0, 2000000) <= 0 ||
                       apiMediaJoinAddMediaClip(join, source.c_str(), 3000000, 0) <= 0))
        joined = MEDIA_ERR_INPUT;
    beforeStart();
    if (converted > 0)
        converted = apiMediaConvertStart(convert);
    out.first = {converted, apiMediaConvertGetErrorCause(convert), int(filesIn(folder).size())};
    apiMediaConvertClose(convert);
    if (joined > 0)
        joined = apiMediaJoinStart(join);
    out.second = {joined, apiMediaJoinGetErrorCause(join), int(filesIn(folder).size())};
    apiMediaJoinClose(join);
    return out;
}

bool writeFile(const std::string &path, const std::string &text)
{
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

// Runs `body` in a child process that has a mount namespace of its own, with a fresh tmpfs of `size`
// mounted on `folder`: a disk that fills (or is made read-only) whoever runs the test,
// root included, and that nobody else sees. The child needs no privilege: it makes a user namespace of
// its own. Returns what `body` reported, or an empty text with `why` set when the namespace could not be
// made here.
std::string inPrivateDisk(const std::string &folder, const std::string &size,
                          const std::function<std::string()> &body, std::string &why)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        why = "no pipe";
        return {};
    }
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        auto say = [&](const std::string &text) {
            (void)!write(pipeFds[1], text.data(), text.size());
            _exit(0);
        };
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            say(std::string("!unshare: ") + strerror(errno));
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            say(std::string("!id maps: ") + strerror(errno));
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            say(std::string("!mount: ") + strerror(errno));
        say(body());
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        why = "the child process died";
        return {};
    }
    if (!text.empty() && text[0] == '!') {
        why = "no private mount namespace here (" + text.substr(1) + ")";
        return {};
    }
    return text;
}

std::string describe(const std::pair<Failure, Failure> &jobs)
{
    std::ostringstream out;
    out << jobs.first.result << ' ' << jobs.first.cause << ' ' << jobs.first.filesLeft << ' '
        << jobs.second.result << ' ' << jobs.second.cause << ' ' << jobs.second.filesLeft;
    return out.str();
}

std::pair<Failure, Failure> parse(const std::string &text)
{
    std::istringstream in(text);
    std::pair<Failure, Failure> jobs;
    in >> jobs.first.result >> jobs.first.cause >> jobs.first.filesLeft >> jobs.second.result >>
        jobs.second.cause >> jobs.second.filesLeft;
    return jobs;
}

} // namespace

TEST(ErrorCause, AFullDiskIsToldAsSuchAndLeavesNothing)
{
    const std::string folder = freshFolder();
    const std::string source = clip720p();
    std::string why;
    // Far less room than the 5 s 720p clip (120 kB) needs, more than a header.
    const std::string report = inPrivateDisk(
        folder, "32k", [&] { return describe(convertAndJoinInto(source, folder)); }, why);
    if (report.empty())
        GTEST_SKIP() << why;
    const auto [converted, joined] = parse(report);
    EXPECT_EQ(converted, (Failure{MEDIA_ERR_OUTPUT, MEDIA_CAUSE_DISK_FULL, 0}));
    EXPECT_EQ(joined, (Failure{MEDIA_ERR_OUTPUT, MEDIA_CAUSE_DISK_FULL, 0}));
}

TEST(ErrorCause, AReadOnlyFolderIsToldAsSuch)
{
    // Set before the job: the path is refused when it is set.
    if (geteuid() != 0) {
        const std::string folder = freshFolder();
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        MEDIA_HANDLE h = apiMediaConvertCreate();
        ASSERT_GT(apiMediaConvertSetInputMedia(h, clip720p().c_str()), 0);
        EXPECT_EQ(apiMediaConvertSetOutputPath(h, (folder + "/x.mp4").c_str()), MEDIA_ERR_OUTPUT);
        EXPECT_EQ(apiMediaConvertGetErrorCause(h), MEDIA_CAUSE_FOLDER_NOT_WRITABLE);
        apiMediaConvertClose(h);
        fs::permissions(folder, fs::perms::owner_all);
    }

    // Turned read-only once the jobs are set up, so they find out when they create their files; a
    // read-only disk binds root too.
    const std::string folder = freshFolder();
    const std::string source = clip720p();
    std::string why;
    const std::string report = inPrivateDisk(
        folder, "1m",
        [&] {
            return describe(convertAndJoinInto(source, folder, [&] {
                mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
            }));
        },
        why);
    if (report.empty())
        GTEST_SKIP() << why;
    const auto [converted, joined] = parse(report);
    EXPECT_EQ(converted, (Failure{MEDIA_ERR_OUTPUT, MEDIA_CAUSE_FOLDER_NOT_WRITABLE, 0}));
    EXPECT_EQ(joined, (Failure{MEDIA_ERR_OUTPUT, MEDIA_CAUSE_FOLDER_NOT_WRITABLE, 0}));
}

TEST(ErrorCause, OutputsRefusedWhenSetSayWhy)
{
    const std::string folder = freshFolder();
    std::ofstream(folder + "/taken.mp4") << "the user's own file";
    std::ofstream(folder + "/a-file") << "not a folder";
    struct Case
    {
        std::string path;
        int cause;
    };
    for (const Case &c : {Case{folder + "/taken.mp4", MEDIA_CAUSE_OUTPUT_EXISTS},
                          Case{folder + "/no-such-folder/x.mp4", MEDIA_CAUSE_FOLDER_MISSING},
                          Case{folder + "/a-file/x.mp4", MEDIA_CAUSE_FOLDER_MISSING},
                          Case{folder + "/" + std::string(300, 'n') + ".mp4", MEDIA_CAUSE_NAME_TOO_LONG}}) {
        SCOPED_TRACE(c.path);
        MEDIA_HANDLE h = apiMediaConvertCreate();
        ASSERT_GT(apiMediaConvertSetInputMedia(h, clip720p().c_str()), 0);
        EXPECT_EQ(apiMediaConvertSetOutputPath(h, c.path.c_str()), MEDIA_ERR_OUTPUT);
        EXPECT_EQ(apiMediaConvertGetErrorCause(h), c.cause);
        apiMediaConvertClose(h);
        h = apiMediaJoinCreate();
        EXPECT_EQ(apiMediaJoinSetOutputPath(h, c.path.c_str()), MEDIA_ERR_OUTPUT);
        EXPECT_EQ(apiMediaJoinGetErrorCause(h), c.cause);
        apiMediaJoinClose(h);
    }
}

TEST(ErrorCause, ASourceThatCannotBeReadSaysWhy)
{
    const std::string folder = freshFolder();
    fixture::Spec spec;
    spec.duration = 4.0;
    const std::string damaged = folder + "/damaged.mkv";
    ASSERT_TRUE(fixture::truncateCopy(sharedFixture("cause-whole.mkv", spec), damaged, 0.5));
    const std::string garbage = folder + "/garbage.mp4";
    std::ofstream(garbage) << std::string(4096, 'g');

    // Refused when it is set.
    struct Case
    {
        std::string path;
        int cause;
    };
    for (const Case &c :
         {Case{folder + "/missing.mp4", MEDIA_CAUSE_SOURCE_MISSING},
          Case{folder, MEDIA_CAUSE_SOURCE_UNREADABLE}, Case{garbage, MEDIA_CAUSE_SOURCE_DAMAGED}}) {
        SCOPED_TRACE(c.path);
        MEDIA_HANDLE h = apiMediaConvertCreate();
        EXPECT_EQ(apiMediaConvertSetInputMedia(h, c.path.c_str()), MEDIA_ERR_INPUT);
        EXPECT_EQ(apiMediaConvertGetErrorCause(h), c.cause);
        apiMediaConvertClose(h);
        h = apiMediaJoinCreate();
        EXPECT_EQ(apiMediaJoinAddMediaClip(h, c.path.c_str(), 0, 0), 0);
        EXPECT_EQ(apiMediaJoinGetErrorCause(h), c.cause);
        apiMediaJoinClose(h);
    }

    // Data that ends before the length the file promises: found while the job reads it.
    const auto [converted, joined] = convertAndJoinInto(damaged, freshFolder());
    EXPECT_EQ(converted, (Failure{MEDIA_ERR_INPUT, MEDIA_CAUSE_SOURCE_DAMAGED, 0}));
    EXPECT_EQ(joined.cause, MEDIA_CAUSE_SOURCE_DAMAGED);
    EXPECT_EQ(joined.filesLeft, 0);
}

TEST(ErrorCause, ASuccessOrAStopHasNoCauseAndAnUnknownHandleNone)
{
    const std::string folder = freshFolder();
    MEDIA_HANDLE h = apiMediaConvertCreate();
    ASSERT_GT(apiMediaConvertSetInputMedia(h, clip720p().c_str()), 0);
    // A setter that failed first: Start's own outcome replaces its cause.
    EXPECT_EQ(apiMediaConvertSetOutputPath(h, (folder + "/none/x.mp4").c_str()), MEDIA_ERR_OUTPUT);
    EXPECT_EQ(apiMediaConvertGetErrorCause(h), MEDIA_CAUSE_FOLDER_MISSING);
    ASSERT_GT(apiMediaConvertSetOutputPath(h, (folder + "/x.mp4").c_str()), 0);
    EXPECT_EQ(apiMediaConvertStart(h), MEDIA_OK);
    EXPECT_EQ(apiMediaConvertGetErrorCause(h), MEDIA_CAUSE_NONE);
    apiMediaConvertClose(h);
    EXPECT_EQ(apiMediaConvertGetErrorCause(h), MEDIA_CAUSE_NONE);
    EXPECT_EQ(apiMediaJoinGetErrorCause(nullptr), MEDIA_CAUSE_NONE);

    h = apiMediaJoinCreate();
    ASSERT_GT(apiMediaJoinSetOutputPath(h, (folder + "/stopped.mp4").c_str()), 0);
    ASSERT_GT(apiMediaJoinAddMediaClip(h, clip720p().c_str(), 0, 0), 0);
    apiMediaJoinStop(h);
    EXPECT_EQ(apiMediaJoinStart(h), MEDIA_ERR_STOPPED);
    EXPECT_EQ(apiMediaJoinGetErrorCause(h), MEDIA_CAUSE_NONE);
    apiMediaJoinClose(h);
}
