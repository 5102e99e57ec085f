// Compares our gzip device with the gzip program on a large job file, both ways (ratio = the
// larger of ours over the program's, best of five runs in turns).
#include "bench/BenchSupport.h"

#include "service/Gzip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Both comparisons take this many turns, so compressing and decompressing are judged alike.
constexpr int Runs = 5;
// 20,971,520 bytes, a lower bound: the text ends with the first window that reaches it, plus the
// closing tag.
constexpr qsizetype TargetSize = 20 * 1024 * 1024;

// Builds an XML text by appending to one buffer: every add function writes its elements straight
// onto the end of m_text, so the order of calls is the order of the document. All choices are
// drawn from m_random, so adding, dropping or moving a draw changes everything generated after it.
class JobText
{
public:
    explicit JobText(quint32 seed)
        : m_random(seed)
    {
    }

    // m_text is not cleared here, so an object is good for one call; main uses a temporary.
    QByteArray make(qsizetype size)
    {
        // The loop passes `size` by less than one window. With at most 40 items and 20 parts, a
        // window stays well below 64 KiB, so the buffer need not grow again.
        m_text.reserve(size + 64 * 1024);
        m_text += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                  "<Job jobid=\"J-20417\" reference=\"Harbour Street Offices\" "
                  "customer=\"Lindqvist Glazing Ltd.\" Metric=\"0\">\n";
        int window = 1;
        while (m_text.size() < size)
            addWindow(window++);
        m_text += "</Job>\n";
        return m_text;
    }

private:
    // Both ends can be drawn; low must not exceed high.
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    // The draw is 1 to 100, so chance(30) holds for 1 to 30, chance(0) never and chance(100)
    // always.
    bool chance(int percent) { return between(1, 100) <= percent; }
    template<size_t N>
    const char *pick(const char *const (&names)[N])
    {
        // N comes from the array's type, so a name can be added to a list without changing a
        // count; the -1 keeps the index inside, as between includes its upper end.
        return names[between(0, int(N) - 1)];
    }

    // Lengths in sixteenths of an inch, as drawn; sometimes a computed one in full precision.
    QByteArray length(int low, int high)
    {
        if (chance(25)) {
            const double value = std::uniform_real_distribution<double>(low, high)(m_random);
            // 17 significant digits are enough to read the same double back; such long, irregular
            // numbers also compress less well than the short ones below.
            return QByteArray::number(value, 'g', 17);
        }
        // length(1, 3) draws 16 to 48; a draw of 37 gives 37 / 16 = 2.3125. Ten digits hold every
        // sixteenth in the ranges used here, as 5999.9375 needs only eight.
        return QByteArray::number(between(low * 16, high * 16) / 16.0, 'g', 10);
    }

    // Numbers are drawn afresh each time, so two items may share a name, and a reference made with
    // this need not match an item in the text.
    QByteArray name(const char *kind) { return kind + QByteArray::number(between(1, 99999)); }

    // The value goes in as it stands, without XML escaping, so callers must not pass quotes,
    // ampersands or angle brackets. The leading space parts it from the element name or the
    // attribute before it.
    void attribute(const char *key, const QByteArray &value)
    {
        m_text += ' ';
        m_text += key;
        m_text += "=\"";
        m_text += value;
        m_text += '"';
    }

    void addWindow(int number)
    {
        static const char *const series[] = {"SF-450", "SF-451T", "CW-600", "IR-501", "FT-250"};
        static const char *const notes[] = {"Ground floor lobby", "Level 2 east elevation",
                                            "Stair tower, match existing",
                                            "Verify rough opening on site", ""};
        m_text += " <Window";
        attribute("SeriesName", pick(series));
        attribute("WindowID", "W" + QByteArray::number(number));
        attribute("JobID", "J-20417");
        attribute("Metric", "0");
        attribute("StepSize", "0.0625");
        attribute("RainCaulking", chance(50) ? "1" : "0");
        attribute("VapourSeal", chance(50) ? "1" : "0");
        attribute("PVCFiller", chance(30) ? "1" : "0");
        attribute("InnerCaulking", chance(70) ? "1" : "0");
        attribute("fontSize", QByteArray::number(between(8, 14)));
        attribute("count", QByteArray::number(between(1, 12)));
        attribute("description", pick(notes));
        m_text += ">\n";

        // Drawn once and kept, because the window's mullions and measurements refer to the frame
        // by this name.
        const QByteArray frame = name("Frame");
        const QByteArray width = length(600, 6000);
        const QByteArray height = length(600, 3600);
        m_text += "  <ITEM";
        attribute("name", frame);
        attribute("x", "0");
        attribute("y", "0");
        attribute("width", width);
        attribute("height", height);
        m_text += ">\n   <Frame";
        // pick returns a plain char pointer, so the suffix has to be a QByteArray for + to join
        // them. Head, sill and jambs are picked separately and may come from different series.
        attribute("head", pick(series) + QByteArray("-101"));
        attribute("sill", pick(series) + QByteArray("-104"));
        attribute("jambs", pick(series) + QByteArray("-102"));
        attribute("anchors", QByteArray::number(between(4, 16)));
        m_text += "/>\n  </ITEM>\n";

        const int items = between(8, 40);
        for (int i = 0; i < items; ++i) {
            // Five equally likely draws, two of them for mullions: about 40% mullions and 20% each
            // of glass, measurements and doors.
            switch (between(0, 4)) {
            case 0:
            case 1:
                addMullion(frame);
                break;
            case 2:
                addGlass();
                break;
            case 3:
                addMeasurement(frame);
                break;
            default:
                addDoor();
                break;
            }
        }
        addParts();
        m_text += " </Window>\n";
    }

    void addMullion(const QByteArray &frame)
    {
        static const char *const sides[] = {"Left", "Center", "Right"};
        m_text += "  <ITEM";
        attribute("name", name(chance(50) ? "Mullion" : "GridLine"));
        attribute("x", length(0, 6000));
        attribute("y", length(0, 3600));
        attribute("width", length(1, 3));
        attribute("height", length(300, 3600));
        m_text += ">\n   <Mullion";
        attribute("orientation", chance(60) ? "Vertical" : "Horizontal");
        attribute("first", frame);
        attribute("second", name("Mullion"));
        attribute("firstLocation", pick(sides));
        attribute("secondLocation", pick(sides));
        attribute("profile", QByteArray::number(between(100, 199)));
        // Left out altogether otherwise, not written as "0", so the attribute lists differ from
        // one mullion to the next.
        if (chance(40))
            attribute("steel", "1");
        m_text += "/>\n  </ITEM>\n";
    }

    void addGlass()
    {
        static const char *const kinds[] = {"1in Clear IG", "1/4 Clear Tempered",
                                            "1in Low-E IG Argon", "Spandrel Grey", "Laminated"};
        m_text += "  <ITEM";
        attribute("name", name("Glass"));
        attribute("x", length(0, 6000));
        attribute("y", length(0, 3600));
        attribute("width", length(200, 2400));
        attribute("height", length(200, 2400));
        m_text += ">\n   <Glass";
        attribute("type", pick(kinds));
        attribute("bite", length(0, 1));
        attribute("setting", QByteArray::number(between(2, 4)));
        attribute("left", name("Mullion"));
        attribute("right", name("Mullion"));
        attribute("top", name("GridLine"));
        attribute("bottom", name("GridLine"));
        m_text += "/>\n  </ITEM>\n";
    }

    void addMeasurement(const QByteArray &frame)
    {
        m_text += "  <ITEM";
        attribute("name", name(chance(50) ? "Measurement" : "VMeasurement"));
        attribute("first", frame);
        attribute("second", name("Mullion"));
        attribute("firstLocation", chance(50) ? "Left" : "Center");
        attribute("secondLocation", chance(50) ? "Right" : "Center");
        attribute("above", chance(50) ? "1" : "0");
        attribute("offset", length(10, 200));
        // Closes the ITEM itself: a measurement has no child element, unlike the other items.
        m_text += "/>\n";
    }

    void addDoor()
    {
        static const char *const hardware[] = {"Panic bar", "Push/pull", "Deadlock",
                                               "Closer, hold open"};
        m_text += "  <ITEM";
        attribute("name", name("Door"));
        attribute("x", length(0, 6000));
        attribute("y", "0");
        attribute("width", length(800, 1000));
        attribute("height", length(2000, 2400));
        m_text += ">\n   <Door";
        attribute("swing", chance(50) ? "LHR" : "RHR");
        attribute("hardware", pick(hardware));
        attribute("stile", chance(50) ? "Narrow" : "Medium");
        attribute("threshold", chance(50) ? "1" : "0");
        m_text += "/>\n  </ITEM>\n";
    }

    void addParts()
    {
        static const char *const descriptions[] = {
            "Head",       "Sill",         "Jamb",        "Vertical mullion",
            "Horizontal", "Glazing stop", "Shear block", "Setting block"};
        m_text += "  <parts>\n";
        const int parts = between(4, 20);
        for (int i = 0; i < parts; ++i) {
            m_text += "   <part";
            attribute("code", "SF" + QByteArray::number(between(100, 999)) + "-" +
                                  QByteArray::number(between(1, 40)));
            attribute("description", pick(descriptions));
            // Six significant digits round the longer lengths: 99999 / 16 = 6249.9375 is written
            // as 6249.94.
            attribute("length", QByteArray::number(between(1, 100000) / 16.0, 'g', 6));
            attribute("qty", QByteArray::number(between(1, 24)));
            // Drawn in hundredths and written with two decimals always, so 100 becomes 1.00.
            attribute("cost", QByteArray::number(between(100, 99999) / 100.0, 'f', 2));
            m_text += "/>\n";
        }
        m_text += "  </parts>\n";
    }

    // The standard fixes this engine's sequence but not how the distributions use it, so one seed
    // gives the same text only with the same standard library.
    std::mt19937 m_random;
    QByteArray m_text;
};

// The tool's cost includes its process: that is what using it would cost.
bool runGzip(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(QStringLiteral("gzip"), arguments);
    // -1 waits without a time limit. QProcess collects the output while it waits, so a large
    // result does not block the program on a full pipe. If gzip cannot be started, this fails too
    // and `output` is left alone.
    if (!process.waitForFinished(-1))
        return false;
    *output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, hence the order. `output` is already
    // filled by now, so callers must go by the result.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // QFile buffers its writes, so an error such as a full disk may show only at the flush.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Looked up before the large text is made, so a missing program ends the run at once with a
    // plain message.
    if (QStandardPaths::findExecutable(QStringLiteral("gzip")).isEmpty()) {
        std::fprintf(stderr, "gzip is not installed\n");
        return 1;
    }
    // Removed with its files when main returns, on the early returns as well.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary directory\n");
        return 1;
    }

    // The fixed seed gives both sides, and later runs, the same text. Our side reads it from
    // memory, the program from the file written next.
    const QByteArray text = JobText(20417).make(TargetSize);
    const QString textPath = dir.filePath(QStringLiteral("job.xml"));
    if (!writeFile(textPath, text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(textPath));
        return 1;
    }

    // Each comparison takes its two sides in turns, so that both meet the same load.
    QByteArray ours;
    QByteArray theirs;
    // Shared by all four timed functions and looked at once, after both comparisons; once false it
    // stays false.
    bool ran = true;
    const auto oursCompressing = [&] {
        ours = gzipCompress(text);
        // The text is never empty, so an empty result can only mean failure.
        ran = ran && !ours.isEmpty();
    };
    const auto toolCompressing = [&] {
        const QStringList arguments = {QStringLiteral("-6"), QStringLiteral("-c"), textPath};
        // runGzip stands to the left of && so that it still runs after an earlier failure; the
        // other way round it would be skipped.
        ran = runGzip(arguments, &theirs) && ran;
    };
    const std::vector<double> compress =
        Bench::interleavedBest(Runs, {oursCompressing, toolCompressing});

    // Both sides decompress our output, ours from memory and the program from this file, so the
    // check below also shows that gzip can read what we write.
    const QString compressedPath = dir.filePath(QStringLiteral("job.xml.gz"));
    if (!writeFile(compressedPath, ours)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(compressedPath));
        return 1;
    }
    QByteArray back;
    QByteArray theirsBack;
    QString error;
    const auto oursDecompressing = [&] { ran = gzipDecompress(ours, &back, &error) && ran; };
    const auto toolDecompressing = [&] {
        // -c sends the text to standard output and leaves the compressed file in place for the
        // next turn.
        ran = runGzip({QStringLiteral("-dc"), compressedPath}, &theirsBack) && ran;
    };
    const std::vector<double> decompress =
        Bench::interleavedBest(Runs, {oursDecompressing, toolDecompressing});
    // Results come in the order the sides were listed: ours first, then the program.
    const double oursCompress = compress[0];
    const double gzipCompressTime = compress[1];
    const double oursDecompress = decompress[0];
    const double gzipDecompressTime = decompress[1];

    if (!ran) {
        std::fprintf(stderr, "a run failed: %s\n", qPrintable(error));
        return 1;
    }
    // Each run overwrites the last one's output, so this compares the final turn of each side.
    if (back != text || theirsBack != text) {
        std::fprintf(stderr, "decompressed text differs from the original\n");
        return 1;
    }

    // Above 1 means ours is slower: 520 ms against 400 ms gives 1.3.
    const double compressRatio = oursCompress / gzipCompressTime;
    const double decompressRatio = oursDecompress / gzipDecompressTime;
    std::printf("text: %lld bytes; ours %lld bytes compressed, gzip -6 %lld bytes\n",
                static_cast<long long>(text.size()), static_cast<long long>(ours.size()),
                static_cast<long long>(theirs.size()));
    std::printf("compress:   ours %.1f ms, gzip -6 -c %.1f ms, ratio %.3f\n", oursCompress,
                gzipCompressTime, compressRatio);
    std::printf("decompress: ours %.1f ms, gzip -dc %.1f ms, ratio %.3f\n", oursDecompress,
                gzipDecompressTime, decompressRatio);
    // The larger ratio counts, so a fast direction cannot hide a slow one: 0.9 and 1.2 give 1.2.
    Bench::printRatio(std::max(compressRatio, decompressRatio), 1.3);
    return 0;
}
