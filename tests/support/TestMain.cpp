#include "tests/support/TestMain.h"

#include "app/ItemKinds.h"
#include "core/Dialogs.h"
#include "core/Messages.h"

#include <QDialog>

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <sys/statvfs.h>
#include <unistd.h>

namespace FramorTest {
namespace {

QString &tempDir()
{
    static QString dir;
    return dir;
}

void makeDir(const QByteArray &path)
{
    QDir().mkpath(QString::fromLocal8Bit(path));
    QFile::setPermissions(QString::fromLocal8Bit(path), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
}

// Where the fresh directories go when TMPDIR names none: memory when there is room, since a test
// needs no file to outlive it and every store's sync to disk (SQLite's above all) then costs
// nothing; a small /dev/shm (64 MB in a default container) is passed over.
QByteArray defaultTempBase()
{
    struct statvfs shm;
    constexpr unsigned long long enough = 1024ull * 1024 * 1024;
    if (::statvfs("/dev/shm", &shm) == 0 &&
        static_cast<unsigned long long>(shm.f_bavail) * shm.f_frsize >= enough &&
        ::access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

} // namespace

void prepareEnvironment(const char *screen)
{
    // An offscreen platform with options (a screen of a given size) is kept, unless the program
    // names its own screen.
    if (screen)
        qputenv("QT_QPA_PLATFORM",
                QByteArray("offscreen:configfile=" FRAMOR_FIXTURES_DIR "/") + screen);
    else if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen:"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = defaultTempBase();
    QByteArray pattern = base + "/framor-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        fprintf(stderr, "cannot make a temporary directory under %s\n", base.constData());
        std::exit(2);
    }
    tempDir() = QString::fromLocal8Bit(pattern);
    qputenv("TMPDIR", pattern);

    // Test mode alone still shares ~/.config/qttest between tests running in parallel.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QByteArray path = pattern + "/" + QByteArray(name).toLower();
        makeDir(path);
        qputenv(name, path);
    }
    // In test mode Qt puts settings under $HOME/.qttest whatever XDG_CONFIG_HOME says.
    const QByteArray home = pattern + "/home";
    makeDir(home);
    qputenv("HOME", home);
    QStandardPaths::setTestModeEnabled(true);
}

void installGuards()
{
    Messages::setHandler([](const Messages::Box &box) {
        const QByteArray what = "Unexpected " + Messages::kindName(box.kind).toUtf8() +
                                " box: \"" + box.title.toUtf8() + "\" / \"" + box.text.toUtf8() +
                                "\"";
        if (QTest::currentTestFunction())
            QTest::qFail(what.constData(), __FILE__, __LINE__);
        else
            qCritical("%s", what.constData());
        return QMessageBox::NoButton;
    });
    Dialogs::setHandler([](QDialog *dialog) {
        const QByteArray what = "Unexpected dialog: \"" + dialog->windowTitle().toUtf8() + "\" (" +
                                QByteArray(dialog->metaObject()->className()) + ")";
        if (QTest::currentTestFunction())
            QTest::qFail(what.constData(), __FILE__, __LINE__);
        else
            qCritical("%s", what.constData());
        return int(QDialog::Rejected);
    });
    Dialogs::setPrintHandler([](QPrinter *, QWidget *) {
        if (QTest::currentTestFunction())
            QTest::qFail("Unexpected print dialog", __FILE__, __LINE__);
        else
            qCritical("Unexpected print dialog");
        return false;
    });
    Dialogs::setSaveFileNameHandler(
        [](QWidget *, const QString &caption, const QString &, const QString &) {
            const QByteArray what = "Unexpected file dialog: \"" + caption.toUtf8() + "\"";
            if (QTest::currentTestFunction())
                QTest::qFail(what.constData(), __FILE__, __LINE__);
            else
                qCritical("%s", what.constData());
            return QString();
        });
}

void registerItemKinds()
{
    registerProgramItemKinds();
}

void cleanup()
{
    Messages::setHandler({});
    Dialogs::setHandler({});
    Dialogs::setPrintHandler({});
    Dialogs::setSaveFileNameHandler({});
    if (!qEnvironmentVariableIsSet("FRAMOR_KEEP_TMP") && !tempDir().isEmpty())
        QDir(tempDir()).removeRecursively();
}

QString freshTempDir()
{
    return tempDir();
}

} // namespace FramorTest
