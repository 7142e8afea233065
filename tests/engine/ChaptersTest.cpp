// Chapter marks through cuts, removals, joins and split pieces: each output keeps the marks of what it
// holds, on its own timeline, with their titles, in the containers that store chapters.
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProbeTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace enginetest;

namespace {

struct Mark
{
    double start, end;
    std::string title;
};

// 6 s of 25 fps H.264 (a key frame every second) with AAC, or the sound alone.
std::string plainSource(bool video)
{
    fixture::Spec spec;
    spec.duration = 6.0;
    spec.hasVideo = video;
    return sharedFixture(video ? "chapters-plain.mp4" : "chapters-plain.m4a", spec);
}

// The plain source with four chapters (titles outside ASCII too), remuxed by the ffmpeg command into
// `extension`: made once per test program.
std::string chaptered(const std::string &extension)
{
    static const std::string folder = freshFolder();
    const std::string out = folder + "/chaptered." + extension;
    if (FILE *existing = std::fopen(out.c_str(), "rb")) {
        std::fclose(existing);
        return out;
    }
    const std::string list = folder + "/chapters.txt";
    if (FILE *f = std::fopen(list.c_str(), "w")) {
        std::fputs(";FFMETADATA1\n", f);
        const Mark marks[] = {{0, 1.5, "Opening"}, {1.5, 3, "Café"}, {3, 4.5, "Night"}, {4.5, 6, "Credits"}};
        for (const Mark &m : marks)
            std::fprintf(f, "[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\ntitle=%s\n", int(m.start * 1000),
                         int(m.end * 1000), m.title.c_str());
        std::fclose(f);
    }
    const bool video = extension != "m4a";
    if (!fixture::runFfmpeg({"-i", plainSource(video), "-f", "ffmetadata", "-i", list, "-map", "0",
                             "-map_chapters", "1", "-c", "copy", out}))
        return {};
    return out;
}

// The mov family's chapter track cannot start after the file does: an untitled chapter comes first.
void expectMarks(const std::string &out, std::vector<Mark> expected)
{
    const std::string extension = out.substr(out.rfind('.') + 1);
    const bool movFamily =
        extension == "mp4" || extension == "m4a" || extension == "m4b" || extension == "mov";
    if (movFamily && !expected.empty() && expected.front().start > 0)
        expected.insert(expected.begin(), Mark{0, expected.front().start, ""});
    const fixture::ProbeResult probe = fixture::probe(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    ASSERT_EQ(probe.chapters.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        // Within a picture: a copied range starts on its own key frame.
        EXPECT_NEAR(probe.chapters[i].start, expected[i].start, 0.041);
        EXPECT_NEAR(probe.chapters[i].end, expected[i].end, 0.041);
        EXPECT_EQ(probe.chapters[i].title, expected[i].title);
    }
}

} // namespace

TEST(Chapters, CutsRemovalsAndJoinsKeepTheMarksOfWhatTheyHold)
{
    struct Case
    {
        const char *name;
        std::function<int(const std::string &source, const std::string &out)> run;
        std::vector<Mark> marks;
    };
    const Case cases[] = {
        {"cut on key frames 1-5 s",
         [](const std::string &in, const std::string &out) {
             return cutOrRemove(in, out, false, 1000000, 5000000, "");
         },
         {{0, 0.5, "Opening"}, {0.5, 2, "Café"}, {2, 3.5, "Night"}, {3.5, 4, "Credits"}}},
        {"cut with seams 1.2-3.8 s",
         [](const std::string &in, const std::string &out) {
             return cutOrRemove(in, out, false, 1200000, 3800000, "");
         },
         {{0, 0.3, "Opening"}, {0.3, 1.8, "Café"}, {1.8, 2.6, "Night"}}},
        {"cut re-encoded 2-6 s",
         [](const std::string &in, const std::string &out) {
             return cutOrRemove(in, out, false, 2000000, 6000000, "libx264");
         },
         {{0, 1, "Café"}, {1, 2.5, "Night"}, {2.5, 4, "Credits"}}},
        {"removal of 2-4 s",
         [](const std::string &in, const std::string &out) {
             return cutOrRemove(in, out, true, 2000000, 4000000, "");
         },
         {{0, 1.5, "Opening"}, {1.5, 2, "Café"}, {2, 2.5, "Night"}, {2.5, 4, "Credits"}}},
        // A chapter that goes on across the removal stays one.
        {"removal inside a chapter, re-encoded",
         [](const std::string &in, const std::string &out) {
             return cutOrRemove(in, out, true, 3200000, 4000000, "libx264");
         },
         {{0, 1.5, "Opening"}, {1.5, 3, "Café"}, {3, 3.7, "Night"}, {3.7, 5.2, "Credits"}}},
        {"join after a clip without chapters",
         [](const std::string &in, const std::string &out) {
             return join({Clip{plainSource(true), 0, 2000000}, Clip{in, 3000000, 0}}, out);
         },
         {{2, 3.5, "Night"}, {3.5, 5, "Credits"}}},
        {"join of two ranges of chaptered clips",
         [](const std::string &in, const std::string &out) {
             return join({Clip{in, 4000000, 0}, Clip{in, 0, 2000000}}, out);
         },
         {{0, 0.5, "Night"}, {0.5, 2, "Credits"}, {2, 3.5, "Opening"}, {3.5, 4, "Café"}}},
    };
    for (const char *from : {"mkv", "mp4"})
        for (const char *to : {"mp4", "mkv"})
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + from + " to " + to);
                const std::string source = chaptered(from);
                ASSERT_FALSE(source.empty());
                const std::string out = freshFolder() + "/out." + to;
                ASSERT_EQ(c.run(source, out), MEDIA_OK);
                expectMarks(out, c.marks);
            }
}

TEST(Chapters, AudiobooksKeepThemAndContainersWithoutChaptersWriteNone)
{
    const std::string book = chaptered("m4a");
    ASSERT_FALSE(book.empty());
    const std::vector<Mark> cut = {{0, 1, "Café"}, {1, 2, "Night"}};
    for (const char *extension : {"m4a", "m4b", "mp3"}) {
        SCOPED_TRACE(extension);
        const std::string out = freshFolder() + "/book." + extension;
        ASSERT_EQ(cutOrRemove(book, out, false, 2000000, 4000000, ""), MEDIA_OK);
        expectMarks(out, cut);
    }
    // A join of two chapters of the book.
    const std::string joined = freshFolder() + "/joined.m4b";
    ASSERT_EQ(join({Clip{book, 4500000, 0}, Clip{book, 0, 1500000}}, joined), MEDIA_OK);
    expectMarks(joined, {{0, 1.5, "Credits"}, {1.5, 3, "Opening"}});
    // AVI and MPEG-TS store no chapters: the cut is written without them.
    for (const char *extension : {"avi", "ts"}) {
        SCOPED_TRACE(extension);
        const std::string out = freshFolder() + "/movie." + extension;
        ASSERT_EQ(cutOrRemove(chaptered("mkv"), out, false, 1000000, 5000000, ""), MEDIA_OK);
        expectMarks(out, {});
    }
}

TEST(Chapters, APieceOfASplitBySizeEndsItsMarksWhereItEnds)
{
    for (const char *extension : {"mp4", "mkv"}) {
        SCOPED_TRACE(extension);
        const std::string source = chaptered(extension);
        ASSERT_FALSE(source.empty());
        const std::string out = freshFolder() + "/piece." + extension;
        const int64_t limit = fixture::probe(source).size * 2 / 5; // about 2.4 s of the 5 s asked
        ASSERT_EQ(convert(source, out,
                          [limit](MEDIA_HANDLE h) {
                              const int r = apiMediaConvertSetCutTime(h, 1000000, 0);
                              return r != MEDIA_OK ? r : apiMediaConvertSetLimitFileSize(h, limit);
                          }),
                  MEDIA_OK);
        const fixture::ProbeResult probe = fixture::probe(out);
        ASSERT_TRUE(probe.ok) << probe.error;
        // The piece ends part-way through the range, and its marks with it.
        ASSERT_LT(probe.duration, 4.5);
        ASSERT_FALSE(probe.chapters.empty());
        EXPECT_EQ(probe.chapters.front().title, "Opening");
        EXPECT_NEAR(probe.chapters.front().start, 0, 0.001);
        for (const fixture::ProbeChapter &c : probe.chapters)
            EXPECT_LT(c.start, probe.duration) << c.title;
        EXPECT_NEAR(probe.chapters.back().end, probe.duration, 0.05);
    }
}
