/*
 * Checks the EngineRecords helpers that turn model objects into fixed-layout engine records, and
 * engine stream records back into model objects. Each record test first fills the record with 0xAB
 * bytes and then reads raw bytes at fixed offsets, so both the layout and the clearing of unset
 * bytes are pinned down. Separate cases cover the rectangle, margin and text-cutting rules that
 * the fills depend on. The last tests cover the reverse direction, from video and audio stream
 * info into FileData and AudioStreamInfo.
 */
#include "model/EngineRecords.h"
#include "model/AudioStreamInfo.h"
#include "model/FileData.h"
#include "model/SubtitleParam.h"
#include "model/WaterParam.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Reads a little-endian integer straight from a record's bytes, so the tests check the binary layout
// rather than the struct's field names.
template <class T, class R> T at(const R &record, std::size_t offset)
{
    T v;
    // memcpy reads from any offset without alignment or aliasing concerns, which a cast to T*
    // would not allow.
    std::memcpy(&v, reinterpret_cast<const unsigned char *>(&record) + offset, sizeof v);
    return v;
}

template <class R> std::string textAt(const R &record, std::size_t offset)
{
    // Reads up to the first NUL at offset, so it depends on the fill writing a terminator inside
    // the field.
    return std::string(reinterpret_cast<const char *>(&record) + offset);
}

// Checks the half-open byte range [from, to), which is the span a fill must leave zeroed.
template <class R> bool zeroBetween(const R &record, std::size_t from, std::size_t to)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(&record);
    for (std::size_t i = from; i < to; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Shared base for the watermark tests: the 0.5 x 0.5 fraction maps to a 640 x 360 area on 1280 x
// 720, and alpha 42.9 is expected back as 42 because the fills truncate it.
std::shared_ptr<WaterParam> quarterWatermark()
{
    auto w = std::make_shared<WaterParam>();
    w->setWaterPercentClipRect(platform::makeRect(0, 0, 0.5, 0.5)); // lower-left quarter
    w->setWaterAlph(42.9);
    return w;
}

TEST(EngineRecords, SubtitleRecordLayout)
{
    SubtitleParam p;
    p.setSubtitlePath("/tmp/subs/a.srt");
    p.setFontPath("/library/fonts/Songti.ttc");
    p.setPositon(120);
    p.setFontSize(36);
    p.setShadow(1);
    p.setFontColor(QColor(0x11, 0x22, 0x33));

    SUBTITLE_PARAM r;
    std::memset(&r, 0xAB, sizeof r); // the fill must clear what it does not set
    ASSERT_TRUE(EngineRecords::fillSubtitle(r, p));
    // Layout: the path starts at byte 0, the position is at 260, the font path at 264, a zero
    // 260-byte field runs from 524 to 784, and then come the size, the shadow and two colour
    // words.
    EXPECT_EQ(textAt(r, 0), "/tmp/subs/a.srt");
    EXPECT_EQ(at<int32_t>(r, 260), 120);
    EXPECT_EQ(textAt(r, 264), "/library/fonts/Songti.ttc");
    EXPECT_TRUE(zeroBetween(r, 524, 784));
    EXPECT_EQ(at<int32_t>(r, 784), 36);
    EXPECT_EQ(at<int32_t>(r, 788), 1);
    // QColor(0x11, 0x22, 0x33) packs red, green and blue into the top three bytes with a zero low
    // byte, and the same word is written at both 792 and 796.
    EXPECT_EQ(at<uint32_t>(r, 792), 0x11223300u);
    EXPECT_EQ(at<uint32_t>(r, 796), 0x11223300u);
}

TEST(EngineRecords, PictureWatermarkRecordLayout)
{
    auto w = quarterWatermark();
    w->setWaterImagePath("/tmp/logo.png");
    IMAGE_WATERMARK_PARAM r;
    std::memset(&r, 0xAB, sizeof r);
    // The two trailing arguments are start and end times, which arrive unchanged in the int64
    // fields at 280 and 288.
    ASSERT_TRUE(EngineRecords::fillImageWatermark(r, *w, 1280, 720, 1000000, 5000000));
    EXPECT_EQ(textAt(r, 0), "/tmp/logo.png");
    EXPECT_EQ(at<int32_t>(r, 260), 0);
    // Pictures flip the fraction vertically: top is 720 - (0 + 0.5) * 720 = 360 and bottom is 720
    // - 0 = 720, so the lower-left quarter lands on rows 360..720.
    EXPECT_EQ(at<int32_t>(r, 264), 360);
    EXPECT_EQ(at<int32_t>(r, 268), 640);
    EXPECT_EQ(at<int32_t>(r, 272), 720);
    EXPECT_EQ(at<int32_t>(r, 276), 42);
    EXPECT_EQ(at<int64_t>(r, 280), 1000000);
    EXPECT_EQ(at<int64_t>(r, 288), 5000000);
}

TEST(EngineRecords, TextWatermarkRecordLayout)
{
    auto w = quarterWatermark();
    w->setWaterText("Hello");
    w->setWaterFontName("DejaVu Sans");
    w->setWaterFontColor(QColor::fromRgbF(1.0f, 0.5f, 0.0f));
    TEXT_WATERMARK_PARAM r;
    std::memset(&r, 0xAB, sizeof r);
    // The font size 48 comes from this argument, not from the WaterParam's own font size.
    EngineRecords::fillTextWatermark(r, *w, 1280, 720, 48, 2000000, 3000000);
    EXPECT_EQ(textAt(r, 0), "Hello");
    // Text rectangles keep the fraction's y as measured from the top, giving rows 0..360, unlike
    // the picture record.
    EXPECT_EQ(at<int32_t>(r, 260), 0);
    EXPECT_EQ(at<int32_t>(r, 264), 0);
    EXPECT_EQ(at<int32_t>(r, 268), 640);
    EXPECT_EQ(at<int32_t>(r, 272), 360);
    EXPECT_TRUE(zeroBetween(r, 276, 536)); // font file left empty
    EXPECT_EQ(textAt(r, 536), "DejaVu Sans");
    EXPECT_EQ(at<int32_t>(r, 796), 48);
    // The colour 1.0, 0.5, 0.0 becomes 0xFF, 0x7F, 0x00: 0.5 * 255 = 127.5 is truncated to 127
    // rather than rounded, and the low byte stays zero.
    EXPECT_EQ(at<uint32_t>(r, 800), 0xFF7F0000u);
    EXPECT_EQ(at<int32_t>(r, 804), 42);
    EXPECT_EQ(at<int64_t>(r, 808), 2000000);
    EXPECT_EQ(at<int64_t>(r, 816), 3000000);
}

TEST(EngineRecords, VideoWatermarkCarriesItsOwnSpanInMicroseconds)
{
    auto w = quarterWatermark();
    w->setWaterImagePath("/tmp/overlay.mp4");
    w->setIsVideo(true);
    w->setStartTime(2.5f);
    w->setDuration(1.0f);
    w->setFileStartTime(0.5f);
    w->setFileEndTime(3.0f);
    VIDEO_WATERMARK_PARAM r;
    std::memset(&r, 0xAB, sizeof r);
    // Takes no time arguments; the times come from the WaterParam's own float seconds, converted
    // to microseconds.
    ASSERT_TRUE(EngineRecords::fillVideoWatermark(r, *w, 1280, 720));
    EXPECT_EQ(textAt(r, 0), "/tmp/overlay.mp4");
    EXPECT_EQ(at<int32_t>(r, 264), 360);
    // Unlike the picture record, this record holds zero at 276 and keeps its alpha at 340.
    EXPECT_EQ(at<int32_t>(r, 276), 0);
    // A start of 2.5 s becomes 2500000; the end at 288 is start plus duration, 2.5 + 1.0 = 3.5 s.
    EXPECT_EQ(at<int64_t>(r, 280), 2500000);
    EXPECT_EQ(at<int64_t>(r, 288), 3500000);
    // The trimmed span inside the overlay file, 0.5 s to 3.0 s.
    EXPECT_EQ(at<int64_t>(r, 296), 500000);
    EXPECT_EQ(at<int64_t>(r, 304), 3000000);
    EXPECT_TRUE(zeroBetween(r, 312, 340));
    EXPECT_EQ(at<int32_t>(r, 340), 42);
    EXPECT_TRUE(zeroBetween(r, 344, 352));
}

TEST(EngineRecords, WatermarkRectangleRules)
{
    struct Case
    {
        platform::Rect fraction;
        double w, h;
        RECT picture, text;
    };
    const Case cases[] = {
        {platform::makeRect(0, 0, 0.5, 0.5), 1280, 720, {0, 360, 640, 720}, {0, 0, 640, 360}},
        {platform::makeRect(0.75, 0.75, 0.25, 0.25), 1280, 720, {960, 0, 1280, 180}, {960, 540, 1280, 720}},
        // The text bottom adds the untruncated height to the truncated top: 72 + 72.5 -> 144, not 145.
        {platform::makeRect(0.1, 0.1, 0.1, 0.1), 1001, 725, {100, 580, 200, 652}, {100, 72, 200, 144}},
    };
    for (const Case &c : cases) {
        // Each case checks both mappings of the same fraction, so a change to either formula shows
        // up as a side-by-side mismatch.
        const RECT p = EngineRecords::pictureWatermarkRect(c.fraction, c.w, c.h);
        const RECT t = EngineRecords::textWatermarkRect(c.fraction, c.w, c.h);
        EXPECT_EQ((std::array{p.left, p.top, p.right, p.bottom}),
                  (std::array{c.picture.left, c.picture.top, c.picture.right, c.picture.bottom}));
        EXPECT_EQ((std::array{t.left, t.top, t.right, t.bottom}),
                  (std::array{c.text.left, c.text.top, c.text.right, c.text.bottom}));
    }
}

TEST(EngineRecords, CropMarginsAreEven)
{
    // evenMargin truncates to whole pixels and then drops an odd pixel: 7.9 -> 7 -> 6, 9.5 -> 9 ->
    // 8, and 1 -> 0.
    const std::pair<double, int> margins[] = {{7, 6}, {8, 8}, {0, 0}, {1, 0}, {7.9, 6}, {9.5, 8}};
    for (auto [pixels, even] : margins)
        EXPECT_EQ(EngineRecords::evenMargin(pixels), even) << pixels;

    // Keep 1000 x 600 at (7, 9) from the bottom-left of 1280 x 720.
    const RECT crop = EngineRecords::cropMargins(platform::makeRect(7, 9, 1000, 600), 1280, 720);
    // The left and bottom margins come straight from the rect's x and y, 7 -> 6 and 9 -> 8, while
    // top and right are measured from the far edges.
    EXPECT_EQ(crop.left, 6);
    EXPECT_EQ(crop.top, 110);   // 720 - 609 = 111
    EXPECT_EQ(crop.right, 272); // 1280 - 1007 = 273
    EXPECT_EQ(crop.bottom, 8);
}

TEST(EngineRecords, TextCopyCutsAtCharacterBoundary)
{
    struct Case
    {
        QString text;
        bool fits;
        std::size_t bytes; // length that arrives
    };
    // copyText fills a 260-byte buffer, so at most 259 bytes of text arrive before the terminator.
    const QString a258(258, QLatin1Char('a'));
    const Case cases[] = {
        {QString(259, QLatin1Char('a')), true, 259},
        {QString(300, QLatin1Char('a')), false, 259},
        {a258 + QChar(0x00E9), false, 258},                           // é would take bytes 258..259
        {QString(257, QLatin1Char('a')) + QChar(0x4E2D), false, 257}, // 中 would take 257..259
        {QString(256, QLatin1Char('a')) + QChar(0x4E2D), true, 259},  // 中 ends exactly at 258
        {a258 + QString::fromUcs4(U"\U0001F600"), false, 258},        // a 4-byte character
    };
    for (const Case &c : cases) {
        char buf[260];
        // The non-zero fill makes strlen prove that the terminator was written right after the
        // copied bytes.
        std::memset(buf, 0x7F, sizeof buf);
        // Returns true only when the whole UTF-8 text fits; a text that is too long still arrives,
        // shortened to its last complete character.
        EXPECT_EQ(EngineRecords::copyText(buf, c.text), c.fits);
        EXPECT_EQ(std::strlen(buf), c.bytes);
        EXPECT_EQ(QString::fromUtf8(buf), QString::fromUtf8(c.text.toUtf8().left(c.bytes)));
        EXPECT_TRUE(QString::fromUtf8(buf).toUtf8() == QByteArray(buf)); // valid UTF-8 survives a round trip
    }
}

TEST(EngineRecords, OverlongPathIsRefusedAndTextIsCut)
{
    // 5 + 295 = 300 UTF-8 bytes, more than the 259 that a 260-byte path field can hold.
    const QString longPath = "/tmp/" + QString(295, QLatin1Char('p')); // 300 bytes

    SubtitleParam p;
    p.setSubtitlePath(longPath);
    SUBTITLE_PARAM sub;
    // Paths are refused whole: the fill returns false and leaves the field as an empty string
    // rather than a cut path.
    EXPECT_FALSE(EngineRecords::fillSubtitle(sub, p));
    EXPECT_EQ(sub.path[0], '\0');

    auto w = quarterWatermark();
    w->setWaterImagePath(longPath);
    IMAGE_WATERMARK_PARAM image;
    EXPECT_FALSE(EngineRecords::fillImageWatermark(image, *w, 1280, 720, 0, 0));
    EXPECT_EQ(image.path[0], '\0');
    VIDEO_WATERMARK_PARAM video;
    EXPECT_FALSE(EngineRecords::fillVideoWatermark(video, *w, 1280, 720));
    EXPECT_EQ(video.path[0], '\0');

    // 258 + 3 = 261 bytes; the 3-byte character does not fit, so the text is cut to 258 bytes at
    // the character boundary instead of being refused.
    w->setWaterText(QString(258, QLatin1Char('t')) + QChar(0x4E2D));
    TEXT_WATERMARK_PARAM text;
    EngineRecords::fillTextWatermark(text, *w, 1280, 720, 30, 0, 0);
    EXPECT_EQ(std::string(text.text), std::string(258, 't'));
}

TEST(EngineRecords, VideoStreamFillsSourceDescription)
{
    VIDEO_STREAM_INFO v{};
    v.exist = 1;
    v.index = 0;
    std::strcpy(v.codec, "h264");
    std::strcpy(v.codec_tag, "avc1");
    v.width = 1920;
    v.height = 1080;
    v.fps = 29.97;
    v.bitrate = 1999999;
    v.aspect_ratio = 16.0 / 9;
    v.rotate = 90;
    std::strcpy(v.lang, "und");
    std::memset(v.title, 'x', sizeof v.title); // no terminator: must not read past the field

    FileData d;
    EngineRecords::applyVideoStream(d, v);
    EXPECT_EQ(d.width(), 1920);
    EXPECT_EQ(d.height(), 1080);
    // fps is truncated, 29.97 -> 29, while frameRate keeps the exact value.
    EXPECT_EQ(d.fps(), 29.0);
    EXPECT_DOUBLE_EQ(d.frameRate(), 29.97) << "the exact rate beside it";
    // The bitrate is stored in kilobits and truncated: 1999999 / 1000 -> 1999.
    EXPECT_EQ(d.bitrate(), 1999);
    EXPECT_EQ(d.angle(), 90);
    EXPECT_EQ(d.exist(), 1);
    EXPECT_EQ(d.metadata_vcodec(), QStringLiteral("h264"));
    EXPECT_EQ(d.metadata_vcodecTag(), QStringLiteral("avc1"));
    EXPECT_EQ(d.metadata_lang(), QStringLiteral("und"));
    // All 256 bytes come back, so the title is read by the field's size rather than up to a NUL.
    EXPECT_EQ(d.metadata_title(), QString(256, QLatin1Char('x')));
    // A video stream leaves the audio fields at their defaults, zero and null.
    EXPECT_EQ(d.a_bitrate(), 0);
    EXPECT_TRUE(d.a_codec().isNull());

    FileData none;
    VIDEO_STREAM_INFO absent{};
    absent.width = 640; // an absent stream's values are ignored
    // Here exist is 0, so nothing is copied, not even the width.
    EngineRecords::applyVideoStream(none, absent);
    EXPECT_EQ(none.width(), 0);
    EXPECT_TRUE(none.metadata_vcodec().isNull());
}

TEST(EngineRecords, AudioBitRateIsKilobitsInDescriptionAndBitsInStream)
{
    struct Case
    {
        int bitsPerSecond;
        int kilobits;
    };
    // 999 bits per second is below one kilobit and shows as 0, while 192999 truncates to 192.
    for (const Case c : {Case{128000, 128}, Case{999, 0}, Case{192999, 192}}) {
        AUDIO_STREAM_INFO a{};
        a.exist = 1;
        a.index = 2;
        std::strcpy(a.codec, "aac");
        a.samplerate = 48000;
        a.channels = 2;
        a.bitrate = c.bitsPerSecond;
        a.fmt = 8;
        std::strcpy(a.lang, "eng");
        std::strcpy(a.title, "Commentary");
        std::strcpy(a.aspect, "stereo");

        FileData d;
        EngineRecords::applyAudioStream(d, a);
        EXPECT_EQ(d.a_bitrate(), c.kilobits);
        EXPECT_EQ(d.a_samplerate(), 48000);
        EXPECT_EQ(d.a_channel(), 2);
        EXPECT_EQ(d.a_index(), 2);
        EXPECT_EQ(d.a_codec(), QStringLiteral("aac"));
        EXPECT_EQ(d.a_apsect(), QStringLiteral("stereo"));
        // An audio stream leaves the video fields untouched.
        EXPECT_EQ(d.width(), 0);

        // The AudioStreamInfo keeps the bit rate in bits, unscaled, unlike the FileData
        // description.
        const auto info = EngineRecords::audioStreamInfo(a);
        EXPECT_EQ(info->bitrate(), c.bitsPerSecond);
        EXPECT_EQ(info->sample(), 48000);
        EXPECT_EQ(info->channel(), 2);
        EXPECT_EQ(info->index(), 2);
        EXPECT_EQ(info->fmt(), 8);
        EXPECT_EQ(info->codec(), QStringLiteral("aac"));
        EXPECT_EQ(info->lang(), QStringLiteral("eng"));
        EXPECT_EQ(info->title(), QStringLiteral("Commentary"));
        EXPECT_EQ(info->psect(), QStringLiteral("stereo"));
    }

    FileData silent;
    AUDIO_STREAM_INFO absent{};
    absent.bitrate = 128000;
    // As with video, exist 0 means the bitrate is ignored.
    EngineRecords::applyAudioStream(silent, absent);
    EXPECT_EQ(silent.a_bitrate(), 0);
    EXPECT_TRUE(silent.a_codec().isNull());
}

} // namespace
