// The application shell: the loop ends with exit code 0 when the window is closed and on
// SIGTERM, SIGHUP and SIGINT, in this process and in the real binary; the error report's text
// and the decimal separator read from the user's settings.
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "components/application.h"
#include "gui_test.h"

namespace {

// Whether a process has installed a handler for the signal (its SigCgt mask in /proc).
bool catches(qint64 pid, int signalNumber) {
    // Answers false while the status file cannot be opened, so the caller can poll this from the
    // moment the child starts. Files in /proc report a size of zero, and readAll() reads until the
    // data ends, not up to a size.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            // mid(7) drops the seven characters of "SigCgt:" and leaves a hexadecimal mask in
            // which signal n is bit n - 1. SIGTERM is 15 on Linux, so in a mask of 4000 bit 14 is
            // set and the shift below brings it down to the lowest bit.
            const qulonglong mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            return ((mask >> (signalNumber - 1)) & 1U) != 0;
        }
    }
    return false;
}

}  // namespace

// Qt Test calls a slot once for each row that the slot's _data partner has added. The tests that
// create a form share the one Application instance, and each of them ends its own run() before the
// next begins.
class AppTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test row, so the locale variables that one row of
    // decimalSeparatorFromTheEnvironment() sets do not leak into the next test.
    void init() { guitest::resetLocale(); }
    void closingTheWindowEndsWithZero();
    void signalEndsTheLoopWithZero_data();
    void signalEndsTheLoopWithZero();
    void realBinaryEndsWithZeroOnSignal_data();
    void realBinaryEndsWithZeroOnSignal();
    void realBinaryWithoutDisplaySaysWhatIsMissing_data();
    void realBinaryWithoutDisplaySaysWhatIsMissing();
    void reportTextFullStopRule_data();
    void reportTextFullStopRule();
    void decimalSeparatorFromTheEnvironment_data();
    void decimalSeparatorFromTheEnvironment();
};

void AppTest::closingTheWindowEndsWithZero() {
    auto* application = components::Application::instance();
    gorid::TForm1* form = nullptr;
    application->createForm(form);
    // The first form created becomes the main form, and closing it is what ends the loop below.
    QCOMPARE(application->mainForm(), form);
    // Queued with a zero delay, the lambda runs once run() has its event loop going. Capturing
    // form by reference holds because this function stays inside run() meanwhile.
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitForWindowActive(form));
        // The digits go to the window and not to Edit1, so finding "120" in the field also shows
        // that it had the keyboard focus.
        guitest::type(form->windowHandle(), QStringLiteral("120"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("120"));
        form->close();
    });
    QCOMPARE(application->run(), 0);
    // The application has let go of the main form by the time run() returns, so form is not to be
    // used from here on.
    QCOMPARE(application->mainForm(), nullptr);
}

void AppTest::signalEndsTheLoopWithZero_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

// Raises the signal inside this process while the loop runs. It takes the application's handler to
// turn it into an ordinary end of run(): the default action of these three signals would end the
// test program itself.
void AppTest::signalEndsTheLoopWithZero() {
    QFETCH(int, signalNumber);
    auto* application = components::Application::instance();
    gorid::TForm1* form = nullptr;
    application->createForm(form);
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitForWindowActive(form));
        ::raise(signalNumber);
    });
    QCOMPARE(application->run(), 0);
}

// Qt Test has this test's own table open while it calls this function, so the rows that the other
// function adds land here.
void AppTest::realBinaryEndsWithZeroOnSignal_data() {
    signalEndsTheLoopWithZero_data();
}

void AppTest::realBinaryEndsWithZeroOnSignal() {
#ifdef POEZDKA_BINARY_EMULATED
    // An emulator such as qemu-user catches every signal itself to pass it on, so its SigCgt mask
    // cannot tell when the program's handler is in place; the in-process rows above still run.
    QSKIP("the program runs under an emulator, which hides its signal handlers");
#endif
    QFETCH(int, signalNumber);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform needs no display server, so the test does not depend on the session
    // it runs in.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(POEZDKA_BINARY), {});
    QVERIFY(program.waitForStarted());
    // A signal sent before the handler is installed would end the program by its default action,
    // and exitStatus() below would then be CrashExit. The mask in /proc tells when the program is
    // ready.
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), signalNumber), 20000);
    ::kill(static_cast<pid_t>(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(20000));
    // Looked at before the exit code, which means something only after a normal exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// Each row names all three variables, so nothing from the tester's own session reaches the program
// through them. The expected line is given without its line end.
void AppTest::realBinaryWithoutDisplaySaysWhatIsMissing_data() {
    QTest::addColumn<QStringList>("settings");   // NAME=value sets, NAME alone unsets
    QTest::addColumn<QStringList>("platforms");  // the only platform plugins installed, or all
    QTest::addColumn<QString>("line");
    const QString start = QStringLiteral("poezdka: cannot open a window: ");
    QTest::newRow("nothing set") << QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
                                 << QStringList()
                                 << start + "neither DISPLAY nor WAYLAND_DISPLAY is set";
    QTest::newRow("DISPLAY empty")
        << QStringList{"DISPLAY=", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"} << QStringList()
        << start + "DISPLAY is empty; WAYLAND_DISPLAY is not set";
    QTest::newRow("WAYLAND_DISPLAY empty")
        << QStringList{"DISPLAY", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM"} << QStringList()
        << start + "DISPLAY is not set; WAYLAND_DISPLAY is empty";
    QTest::newRow("both empty") << QStringList{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM"}
                                << QStringList()
                                << start + "DISPLAY is empty; WAYLAND_DISPLAY is empty";
    QTest::newRow("no X server, WAYLAND_DISPLAY empty")
        << QStringList{"DISPLAY=:999", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM"} << QStringList()
        << start + "no X server answers at DISPLAY=:999; WAYLAND_DISPLAY is empty";
    QTest::newRow("no X server")
        << QStringList{"DISPLAY=:999", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"} << QStringList()
        << start + "no X server answers at DISPLAY=:999; WAYLAND_DISPLAY is not set";
    QTest::newRow("no compositor")
        << QStringList{"DISPLAY", "WAYLAND_DISPLAY=wayland-9", "QT_QPA_PLATFORM"} << QStringList()
        << start + "no Wayland compositor answers at WAYLAND_DISPLAY=wayland-9; DISPLAY is not set";
    QTest::newRow("no Wayland plugin")
        << QStringList{"DISPLAY", "WAYLAND_DISPLAY=wayland-9", "QT_QPA_PLATFORM"}
        << QStringList{"xcb", "offscreen"}
        << start +
               "WAYLAND_DISPLAY=wayland-9 is set, but Qt's Wayland platform plugin is not "
               "installed (package qt6-wayland); DISPLAY is not set";
    // The list of available platforms varies with the installed plugins, so this row stops where
    // the list opens and is compared as a prefix alone.
    QTest::newRow("unknown platform")
        << QStringList{"DISPLAY=:999", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=bogus"} << QStringList()
        << start +
               "QT_QPA_PLATFORM names \"bogus\", which is not a display platform here "
               "(available: ";
    QTest::newRow("a list of platforms, none can open")
        << QStringList{"DISPLAY=", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=wayland;xcb"}
        << QStringList()
        << start + "DISPLAY is empty; WAYLAND_DISPLAY is not set (QT_QPA_PLATFORM=wayland;xcb)";
}

// Builds the row's environment, and for a row with a plugin list also an installation of its own;
// then runs the program to its end and checks the one line it prints.
void AppTest::realBinaryWithoutDisplaySaysWhatIsMissing() {
#ifdef POEZDKA_BINARY_EMULATED
    // Under qemu-user this test itself is emulated, and qemu 7.2 refuses the vfork-style clone
    // with a pidfd that QProcess starts children with (EINVAL); the end-to-end runs, started by
    // the machine's own Python, cover the emulated program.
    QSKIP("QProcess cannot start a child from inside the emulator");
#endif
    QFETCH(QStringList, settings);
    QFETCH(QStringList, platforms);
    QFETCH(QString, line);
    if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X999")))
        QSKIP("an X server runs on display :999 here");
    // A runtime directory of our own, with no compositor in it.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A socket name without a directory, such as wayland-9, is looked up in XDG_RUNTIME_DIR, so an
    // empty directory makes sure that nobody answers there.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const QString& setting : settings) {
        // Split at the first equals sign: "DISPLAY=:999" gives the name DISPLAY and the value
        // ":999", while "DISPLAY=" sets an empty value, which the program reports differently from
        // an unset one.
        const qsizetype equals = setting.indexOf(u'=');
        if (equals < 0) {
            environment.remove(setting);
        } else {
            environment.insert(setting.left(equals), setting.mid(equals + 1));
        }
    }
    // Fewer platform plugins: a copy of the program whose qt.conf points at a plugin directory
    // holding only those.
    QString binary = QStringLiteral(POEZDKA_BINARY);
    // Declared outside the branch because its destructor deletes the directory, and the program
    // has to find its files there until it has finished.
    QTemporaryDir installation;
    if (!platforms.isEmpty()) {
        QVERIFY(installation.isValid());
        const QDir root(installation.path());
        QVERIFY(root.mkpath(QStringLiteral("plugins/platforms")));
        const QDir installed(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                             QStringLiteral("/platforms"));
        for (const QString& name : platforms) {
            const QString plugin = QStringLiteral("libq%1.so").arg(name);
            QVERIFY2(QFile::link(installed.filePath(plugin),
                                 root.filePath(QStringLiteral("plugins/platforms/") + plugin)),
                     qPrintable(installed.filePath(plugin)));
        }
        binary = root.filePath(QStringLiteral("poezdka"));
        // A copy and not a link: Qt looks for qt.conf beside the real executable, and a symbolic
        // link would lead it back to the build's own directory.
        QVERIFY(QFile::copy(QStringLiteral(POEZDKA_BINARY), binary));
        QFile conf(root.filePath(QStringLiteral("qt.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[Paths]\nPlugins = " + root.filePath(QStringLiteral("plugins")).toUtf8() +
                   "\n");
        conf.close();
        // Either variable could name a further plugin directory and bring back the plugins that
        // the row leaves out.
        environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(binary, {});
    QVERIFY(program.waitForStarted());
    QVERIFY(program.waitForFinished(20000));
    const QString output = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);  // no abort, no core dump
    QCOMPARE(program.exitCode(), 1);
    // Exactly one line: a single line feed, and that at the end. Further messages from Qt would
    // fail here.
    QVERIFY2(output.endsWith(u'\n') && output.count(u'\n') == 1, qPrintable(output));
    QVERIFY2(output.startsWith(line), qPrintable(output));
    // chopped(1) takes off the line feed, so the whole text must match except in the row that ends
    // at the open list.
    if (!line.endsWith(QLatin1String("(available: "))) QCOMPARE(output.chopped(1), line);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

// The rows fit a rule that compares the last character's code with the full stop's, 0x2E: a slash
// (0x2F) gets a full stop added, while a hyphen (0x2D), a comma (0x2C) and an exclamation mark
// (0x21) do not. An empty text stays empty.
void AppTest::reportTextFullStopRule_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Floating point overflow"
                            << "Floating point overflow.";
    QTest::newRow("digit") << "code 7"
                           << "code 7.";
    QTest::newRow("Cyrillic letter") << "Ошибка"
                                     << "Ошибка.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation") << "Stop!"
                                 << "Stop!";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("hyphen") << "a-"
                            << "a-";
    QTest::newRow("slash, above the full stop") << "a/"
                                                << "a/.";
    QTest::newRow("empty") << ""
                           << "";
}

void AppTest::reportTextFullStopRule() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(components::Application::reportText(message), shown);
}

// The rows fix the order of precedence: LC_ALL before LC_NUMERIC before LANG. An empty value
// stands for an unset variable.
void AppTest::decimalSeparatorFromTheEnvironment_data() {
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcNumeric");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<uint>("separator");
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << uint{'.'};
    QTest::newRow("LANG") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << uint{','};
    QTest::newRow("LC_NUMERIC over LANG")
        << QByteArray() << QByteArray("en_US.UTF-8") << QByteArray("ru_RU.UTF-8") << uint{'.'};
    QTest::newRow("LC_ALL over LC_NUMERIC")
        << QByteArray("de_DE.UTF-8") << QByteArray("en_US.UTF-8") << QByteArray() << uint{','};
    QTest::newRow("C") << QByteArray("C") << QByteArray("ru_RU.UTF-8") << QByteArray() << uint{'.'};
    QTest::newRow("with modifier")
        << QByteArray() << QByteArray("ru_RU.UTF-8@euro") << QByteArray() << uint{','};
}

void AppTest::decimalSeparatorFromTheEnvironment() {
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcNumeric);
    QFETCH(QByteArray, lang);
    QFETCH(uint, separator);
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    };
    set("LC_ALL", lcAll);
    set("LC_NUMERIC", lcNumeric);
    set("LANG", lang);
    QCOMPARE(uint{components::Application::readDecimalSeparator()}, separator);
    // The check above reads the environment directly. This one goes through the application
    // object, which must take up the new separator when it receives the event.
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    QCOMPARE(uint{components::decimalSeparator()}, separator);
}

POEZDKA_GUI_TEST_MAIN(AppTest)
#include "app_test.moc"
