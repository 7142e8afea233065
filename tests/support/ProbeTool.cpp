/*
 * Answers questions about a media file by running the ffprobe and ffmpeg command-line tools as
 * child processes and reading what they print. runTool starts each process, waits for it and hands
 * back its standard output and error text. probe turns ffprobe's JSON report into a ProbeResult,
 * with readStream filling one ProbeStream per stream entry through the small number, integer,
 * clockSeconds, clockwise and textMap helpers. psnr and pictureHashes parse ffmpeg's log or
 * framemd5 output as plain text, while decodeErrors and runFfmpeg pass arguments through; no state
 * is kept between calls.
 */
#include "tests/support/ProbeTool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <cmath>

namespace fixture {

namespace {

// ffprobe prints most numbers as strings ("48000", "2.000000", "30000/1001").
double number(const QJsonValue &value)
{
    // A JSON number is used as is; anything else, including a missing value, goes through text
    // parsing, where empty text gives 0.
    if (value.isDouble())
        return value.toDouble();
    const QString text = value.toString();
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return text.toDouble();
    // "30000/1001" gives 30000 / 1001 ≈ 29.97; a zero denominator such as "0/0" gives 0 instead of
    // dividing by zero.
    const double den = text.mid(slash + 1).toDouble();
    return den != 0 ? text.left(slash).toDouble() / den : 0;
}

int64_t integer(const QJsonValue &value)
{
    // Rounded to the nearest integer, so "2.999999" becomes 3 rather than truncating to 2.
    return static_cast<int64_t>(std::llround(number(value)));
}

// Matroska keeps a stream's duration as a tag "HH:MM:SS.fraction".
double clockSeconds(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // Text not in exactly three colon-separated parts, including the empty text of a missing tag,
    // gives 0. "00:01:30.500" gives 0 * 3600 + 1 * 60 + 30.5 = 90.5.
    if (parts.size() != 3)
        return 0;
    return parts[0].toDouble() * 3600 + parts[1].toDouble() * 60 + parts[2].toDouble();
}

int clockwise(double degrees)
{
    // Rounds, then folds any angle into 0..359: -90 becomes -90 % 360 = -90, then 270; 450 becomes
    // 90.
    const int d = static_cast<int>(std::lround(degrees)) % 360;
    return d < 0 ? d + 360 : d;
}

std::map<std::string, std::string> textMap(const QJsonObject &object)
{
    std::map<std::string, std::string> map;
    // Every value is read as text, so a tag value that is not a JSON string becomes an empty
    // string.
    for (auto it = object.begin(); it != object.end(); ++it)
        map[it.key().toStdString()] = it.value().toString().toStdString();
    return map;
}

ProbeStream readStream(const QJsonObject &s)
{
    ProbeStream stream;
    // A stream without "tags" gives an empty object, so every tag lookup below yields empty text.
    const QJsonObject tags = s.value(QLatin1String("tags")).toObject();
    stream.index = s.value(QLatin1String("index")).toInt();
    stream.type = s.value(QLatin1String("codec_type")).toString().toStdString();
    stream.codecName = s.value(QLatin1String("codec_name")).toString().toStdString();
    stream.codecTag = s.value(QLatin1String("codec_tag_string")).toString().toStdString();
    stream.width = s.value(QLatin1String("width")).toInt();
    stream.height = s.value(QLatin1String("height")).toInt();
    stream.rFrameRate = number(s.value(QLatin1String("r_frame_rate")));
    stream.avgFrameRate = number(s.value(QLatin1String("avg_frame_rate")));
    stream.sampleRate = static_cast<int>(integer(s.value(QLatin1String("sample_rate"))));
    stream.channels = s.value(QLatin1String("channels")).toInt();
    stream.bitRate = integer(s.value(QLatin1String("bit_rate")));
    stream.title = tags.value(QLatin1String("title")).toString().toStdString();
    stream.handlerName = tags.value(QLatin1String("handler_name")).toString().toStdString();
    stream.language = tags.value(QLatin1String("language")).toString().toStdString();
    stream.nbFrames = integer(s.value(QLatin1String("nb_frames")));
    stream.fieldOrder = s.value(QLatin1String("field_order")).toString().toStdString();
    stream.sampleAspect = s.value(QLatin1String("sample_aspect_ratio")).toString().toStdString();
    stream.attachedPicture =
        s.value(QLatin1String("disposition")).toObject().value(QLatin1String("attached_pic")).toInt() == 1;
    stream.startTime = number(s.value(QLatin1String("start_time")));
    stream.duration = number(s.value(QLatin1String("duration")));
    // The DURATION tag is consulted only when the stream reports no duration or 0.
    if (stream.duration == 0)
        stream.duration = clockSeconds(tags.value(QLatin1String("DURATION")).toString());
    stream.pixFmt = s.value(QLatin1String("pix_fmt")).toString().toStdString();
    stream.profile = s.value(QLatin1String("profile")).toString().toStdString();
    // ffprobe says "unknown" where the stream gives no description.
    auto described = [&](const char *key) {
        const QString value = s.value(QLatin1String(key)).toString();
        return value == QLatin1String("unknown") ? std::string() : value.toStdString();
    };
    stream.colorPrimaries = described("color_primaries");
    stream.colorTransfer = described("color_transfer");
    stream.colorSpace = described("color_space");
    stream.colorRange = described("color_range");
    stream.tags = textMap(tags);

    // Set when side data gives a rotation, so that it wins over any "rotate" tag read after the
    // loop.
    bool fromMatrix = false;
    for (const QJsonValue &entry : s.value(QLatin1String("side_data_list")).toArray()) {
        const QJsonObject side = entry.toObject();
        stream.sideDataTypes.push_back(side.value(QLatin1String("side_data_type")).toString().toStdString());
        if (side.contains(QLatin1String("displaymatrix")))
            stream.displayMatrix = side.value(QLatin1String("displaymatrix")).toString().toStdString();
        if (side.contains(QLatin1String("rotation"))) {
            // The side data's angle counts anticlockwise and is negated before folding: a rotation
            // of -90 becomes 90 clockwise.
            stream.rotation = clockwise(-number(side.value(QLatin1String("rotation"))));
            fromMatrix = true;
        }
    }
    if (!fromMatrix && tags.contains(QLatin1String("rotate")))
        stream.rotation = clockwise(number(tags.value(QLatin1String("rotate"))));
    return stream;
}

// Runs `program` with `arguments`; false (with `error` set) when it cannot start, hangs or fails.
bool runTool(const QString &program, const QStringList &arguments, QByteArray &output, std::string &error)
{
    QProcess process;
    process.start(program, arguments);
    // Allows 10 s to start and 120 s to finish before giving up.
    if (!process.waitForStarted(10000)) {
        error = "cannot start " + program.toStdString();
        return false;
    }
    if (!process.waitForFinished(120000)) {
        // After the kill, the wait lets the process actually end before the QProcess goes out of
        // scope.
        process.kill();
        process.waitForFinished();
        error = program.toStdString() + " did not finish";
        return false;
    }
    const QByteArray errors = process.readAllStandardError();
    // Standard error is kept in `error` even on success; psnr reads ffmpeg's log this way and
    // decodeErrors returns it as its result.
    error = errors.trimmed().toStdString();
    // A crash or a non-zero exit code is a failure; an empty error text is replaced so the caller
    // always has a message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error.empty())
            error = program.toStdString() + " failed";
        return false;
    }
    // Standard output is read only on success; on failure `output` is left as it was.
    output = process.readAllStandardOutput();
    return true;
}

} // namespace

// Copies of the matching streams in file order; count uses the same filter, so both agree.
std::vector<ProbeStream> ProbeResult::ofType(const std::string &type) const
{
    std::vector<ProbeStream> found;
    for (const ProbeStream &s : streams) {
        if (s.type == type)
            found.push_back(s);
    }
    return found;
}

int ProbeResult::count(const std::string &type) const
{
    return static_cast<int>(ofType(type).size());
}

ProbeResult probe(const std::string &path)
{
    ProbeResult result;
    QByteArray output;
    // On failure ok stays false and error carries runTool's message.
    if (!runTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                  QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                  QStringLiteral("-show_chapters"), QString::fromStdString(path)},
                 output, result.error))
        return result;
    // Output that is not valid JSON gives an empty object, so the format check below catches it as
    // well.
    const QJsonDocument doc = QJsonDocument::fromJson(output);
    const QJsonObject format = doc.object().value(QLatin1String("format")).toObject();
    if (format.isEmpty()) {
        result.error = "ffprobe gave no format report";
        return result;
    }
    result.formatName = format.value(QLatin1String("format_name")).toString().toStdString();
    result.duration = number(format.value(QLatin1String("duration")));
    result.size = integer(format.value(QLatin1String("size")));
    result.bitRate = integer(format.value(QLatin1String("bit_rate")));
    result.tags = textMap(format.value(QLatin1String("tags")).toObject());
    for (const QJsonValue &s : doc.object().value(QLatin1String("streams")).toArray())
        result.streams.push_back(readStream(s.toObject()));
    for (const QJsonValue &c : doc.object().value(QLatin1String("chapters")).toArray()) {
        const QJsonObject chapter = c.toObject();
        // operator[] yields an empty title for a chapter without a "title" tag.
        result.chapters.push_back({number(chapter.value(QLatin1String("start_time"))),
                                   number(chapter.value(QLatin1String("end_time"))),
                                   textMap(chapter.value(QLatin1String("tags")).toObject())["title"]});
    }
    // ok is set only once the whole report has been read.
    result.ok = true;
    return result;
}

double psnr(const std::string &path, double fromSeconds, const std::string &reference, double *lowest)
{
    QByteArray output;
    std::string log;
    // The trim drops `path`'s pictures before fromSeconds, and both setpts reset timestamps to 0
    // so pictures pair up from their starts; scale2ref brings the first to the reference's size
    // and psnr stops at the shorter input. The 'f', 6 format writes 1.5 as "1.500000".
    const QString graph =
        QStringLiteral("[0:v]trim=start=%1,setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];"
                       "[a][b]scale2ref[c][d];[c][d]psnr=shortest=1")
            .arg(fromSeconds, 0, 'f', 6);
    // Info level lets the psnr filter's closing summary through into the stderr text that runTool
    // returns as `log`.
    if (!runTool(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("info"), QStringLiteral("-i"),
                  QString::fromStdString(path), QStringLiteral("-i"), QString::fromStdString(reference),
                  QStringLiteral("-filter_complex"), graph, QStringLiteral("-f"), QStringLiteral("null"),
                  QStringLiteral("-")},
                 output, log))
        return -1;
    // "... PSNR y:31.2 u:40.1 v:40.5 average:32.9 min:30.1 max:35.2"
    const QString text = QString::fromStdString(log);
    auto value = [&text](const QString &name) {
        // The last occurrence is taken, so the final summary line is read; a label not found gives
        // -1.
        const qsizetype at = text.lastIndexOf(name);
        if (at < 0)
            return -1.0;
        // The value runs from just after the label to the next space.
        const QString number = text.mid(at + name.size()).section(QLatin1Char(' '), 0, 0).trimmed();
        // Identical pictures give "inf", mapped to 100 dB.
        return number == QStringLiteral("inf") ? 100.0 : number.toDouble();
    };
    if (lowest)
        *lowest = value(QStringLiteral(" min:"));
    return value(QStringLiteral("average:"));
}

std::string decodeErrors(const std::string &path)
{
    QByteArray output;
    std::string errors;
    // The success flag is ignored: a clean decode gives empty text, and a failure gives ffmpeg's
    // complaint or runTool's own message.
    runTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
             QString::fromStdString(path), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            output, errors);
    return errors;
}

bool runFfmpeg(const std::vector<std::string> &arguments)
{
    // The fixed options go ahead of the caller's arguments; ffmpeg's output and log are discarded
    // and only success is reported.
    QStringList list = {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")};
    for (const std::string &argument : arguments)
        list.append(QString::fromStdString(argument));
    QByteArray output;
    std::string log;
    return runTool(QStringLiteral("ffmpeg"), list, output, log);
}

std::vector<std::string> pictureHashes(const std::string &path)
{
    QByteArray output;
    std::string log;
    // -map 0:v:0 picks the first video stream, -fps_mode passthrough hashes every decoded picture
    // without dropping or duplicating any to fit a rate, and -threads 1 keeps the hashes
    // independent of threading.
    if (!runTool(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-threads"),
                  QStringLiteral("1"), QStringLiteral("-i"), QString::fromStdString(path), QStringLiteral("-map"),
                  QStringLiteral("0:v:0"),
                  QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-f"),
                  QStringLiteral("framemd5"), QStringLiteral("-")},
                 output, log))
        return {};
    // "0,  0,  0,  1,  86400, 6f1c..." after '#' comment lines.
    std::vector<std::string> hashes;
    for (const QByteArray &line : output.split('\n')) {
        // Blank lines and '#' header lines carry no hash.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The hash is the last comma-separated field; a line without a comma gives -1 + 1 = 0, so
        // the whole trimmed line is kept.
        hashes.push_back(line.mid(line.lastIndexOf(',') + 1).trimmed().toStdString());
    }
    return hashes;
}

} // namespace fixture
