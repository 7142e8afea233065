// The splitter and the easy cutter describe their file through a conversion job, as the list tools do:
// with the probe handle's description refused, their file still loads, whole.
#include "EasyCutterTestWindow.h"
#include "SplitterWindow.h"

#include "model/FileData.h"
#include "toolkit/EngineApi.h"

namespace {

// The engine as it is, except that a probe handle's description always fails.
struct ProbeHandleRefuses
{
    ProbeHandleRefuses() : previous(EngineApi::install(table())) {}
    ~ProbeHandleRefuses() { EngineApi::install(previous); }
    static EngineApi table()
    {
        EngineApi api;
        api.probe.mediaGetInfo = [](MEDIA_HANDLE, AUDIO_STREAM_INFO *, VIDEO_STREAM_INFO *) {
            return int(MEDIA_ERR_GENERIC);
        };
        return api;
    }
    EngineApi previous;
};

} // namespace

TEST_F(SplitterWindowTest, TheFileIsDescribedByAConversionJob)
{
    ProbeHandleRefuses refuses;
    openWith(twelveSecondClip());
    const FileData &source = *splitter->fileData()->sourceData();
    EXPECT_EQ(source.width(), 160);
    EXPECT_EQ(source.height(), 90);
    EXPECT_NEAR(source.duration(), 12.0, 0.05);
    EXPECT_FALSE(splitter->fileData()->thumbImage().isNull());
}

namespace easycuttest {

TEST_F(EasyCutterWindowTest, TheFileIsDescribedByAConversionJob)
{
    ProbeHandleRefuses refuses;
    openWith(longClip());
    EXPECT_NEAR(cutter->fileData()->sourceData()->duration(), 125.5, 0.05);
    EXPECT_GT(cutter->fileData()->sourceData()->width(), 0);
}

} // namespace easycuttest
