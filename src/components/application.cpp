#include "components/application.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFontMetrics>
#include <QGridLayout>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QStyle>
#include <QTranslator>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "components/form.h"
#include "components/handler.h"
#include "edit/edit_accessible.h"
#include "platform_start.h"
#include "session_bus.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POEZDKA_LEAK_CHECK 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define POEZDKA_LEAK_CHECK 1
#endif
#ifdef POEZDKA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace components {

namespace {

constexpr std::array terminationSignals{SIGTERM, SIGHUP, SIGINT};
std::array<struct sigaction, terminationSignals.size()> previousActions{};
volatile std::sig_atomic_t signalWriteEnd = -1;

// Only async-signal-safe calls here: while the loop runs, it learns of the signal through the
// pipe. Before it runs (the toolkit may wait for the display or a bus) and once it is over,
// nothing is open that could be lost, and the process ends as the loop would have ended it.
extern "C" void onTerminationSignal(int signalNumber) {
    if (signalWriteEnd < 0) ::_exit(0);
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    static_cast<void>(!::write(signalWriteEnd, &byte, 1));
    errno = savedErrno;
}

void handleTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < terminationSignals.size(); ++i) {
        sigaction(terminationSignals[i], &action, &previousActions[i]);
    }
}

void restoreTerminationSignals() {
    for (std::size_t i = 0; i < terminationSignals.size(); ++i) {
        sigaction(terminationSignals[i], &previousActions[i], nullptr);
    }
}

// The application's message boxes: plain OK buttons, wide enough to show the whole caption in the
// title bar, and, for the notice, in the middle of the screen rather than over the owner.
class MessageBox : public QMessageBox {
public:
    MessageBox(Icon icon, const QString& title, const QString& text, QWidget* owner, bool centred)
        : QMessageBox(icon, title, text, QMessageBox::Ok, owner), centred_(centred) {
        // The owner's font, scaled to the screen as the owner is.
        if (owner != nullptr) setFont(owner->window()->font());
        // "OK" in every language, as the program's own texts are not translated either.
        button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        button(QMessageBox::Ok)->setIcon(QIcon());
        setDefaultButton(QMessageBox::Ok);
        setEscapeButton(QMessageBox::Ok);
        // Room for the caption beside the window manager's icon and buttons.
        const int captionWidth =
            QFontMetrics(QApplication::font()).horizontalAdvance(title) * 6 / 5 + 110;
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            grid->addItem(
                new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
        }
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const QScreen* where = screen();
        if (!centred_ || where == nullptr) return;
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(),
                                 where->availableGeometry())
                 .topLeft());
    }

private:
    bool centred_;
};

// Qt would otherwise magnify the whole window by the ratio of the desktop's resolution to 96
// dots per inch, and report 96 to the form; the form scales its layout to the resolution itself.
// Read by Qt once, while the application object is made; a value the user has set is kept.
void turnToolkitScalingOff() {
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
}

// Long enough for a bus on a loaded machine, short enough for the window to appear at once.
constexpr std::chrono::milliseconds kBusAnswerWait{1000};

// What comes before the toolkit starts, in this order: the termination signals handled from
// the first instruction on, the scaling, the watch of the window system's start, and the
// session bus given up where it would keep the window from appearing.
int& beforeToolkit(int& argc, char** argv) {
    handleTerminationSignals();
    turnToolkitScalingOff();
    PlatformStart::watch(argc, argv);
    SessionBus::giveUpIfSilent(PlatformStart::program(), kBusAnswerWait);
    return argc;
}

// Ends the process once the loop is over, without the toolkit's teardown of its Wayland
// connection: Qt 6.4 stops its two Wayland event threads there one after the other, and when
// the first of them quits just after the main thread has prepared a read for it, that read is
// never cancelled; the second thread then waits in wl_display_read_events for it for good, and
// the main thread waits for that thread. The windows are left to the process's end as well:
// they hold nothing outside the process, and hiding or destroying one makes Qt 6.4 destroy its
// pending frame callback while the thread that delivers frame callbacks may be destroying the
// same one (libwayland then aborts in wl_proxy_unref, or the process crashes: about once in 200
// closes or SIGTERMs with every core busy). What else runs at exit is done here: the standard
// streams are flushed and, in a sanitizer build, the leak check runs.
[[noreturn]] void endWithoutPlatformTeardown(int code) {
    std::fflush(nullptr);
#ifdef POEZDKA_LEAK_CHECK
    __lsan_do_leak_check();
#endif
    std::_Exit(code);
}

QtMessageHandler toolkitMessages = nullptr;

// The toolkit's words for a display server that has gone: the X server's end of the connection
// closed (xcb's connection error 1), the Wayland compositor's socket closed or reset.
bool reportsDisplayGone(const QString& message) {
    if (message.startsWith(QLatin1String("The X11 connection broke"))) {
        return message.contains(QLatin1String("(error 1)")) ||
               message.contains(QLatin1String("(code 1)"));
    }
    return message.startsWith(QLatin1String("The Wayland connection broke."));
}

// Qt ends the process with exit code 1 once the display has gone, which is how many desktops
// end their session: the program ends as at a log-off instead. On Wayland both of Qt's event
// threads may find the connection broken; the first to say so ends the process.
void onToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    static std::atomic_flag displayGone;
    const bool gone = type == QtWarningMsg && reportsDisplayGone(message);
    if (gone && displayGone.test_and_set()) {
        for (;;) ::pause();
    }
    toolkitMessages(type, context, message);
    if (gone) endWithoutPlatformTeardown(0);
}

QWidget* ownerWindow() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    Application* application = Application::instance();
    return application != nullptr ? application->mainForm() : nullptr;
}

QString applicationTitle() {
    Application* application = Application::instance();
    return application != nullptr ? application->title() : QString();
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(beforeToolkit(argc, argv), argv) {
    PlatformStart::started();
    toolkitMessages = qInstallMessageHandler(onToolkitMessage);
    installEditAccessibility();
    loadToolkitTranslations();
    decimalSeparator_ = readDecimalSeparator();
    setExceptionReport([](const std::exception_ptr& exception) {
        Application::instance()->reportException(exception);
    });
}

void Application::loadToolkitTranslations() {
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(translator);
    } else {
        delete translator;
    }
    // The translations of right-to-left languages turn the toolkit's layout direction round;
    // the forms keep their designed places, their captions and boxes the designed order.
    setLayoutDirection(Qt::LeftToRight);
}

Application::~Application() {
    forms_.clear();
    stopWatchingTerminationSignals();
    restoreTerminationSignals();
    setExceptionReport(nullptr);
    qInstallMessageHandler(toolkitMessages);
}

Application* Application::instance() {
    return qobject_cast<Application*>(QCoreApplication::instance());
}

QIcon Application::pngIcon(std::initializer_list<QString> paths) {
    QIcon icon;
    for (const QString& path : paths) {
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

void Application::initialize(const QString& desktopId, const QIcon& icon) {
    setDesktopFileName(desktopId);
    setWindowIcon(icon);
}

void Application::adoptForm(std::unique_ptr<Form> form) {
    if (mainForm_ == nullptr) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

int Application::run() {
    watchTerminationSignals();
    const bool wayland = platformName().startsWith(QLatin1String("wayland"));
    if (mainForm_ != nullptr) {
        // Closed on Wayland, the main form ends the process before the toolkit hides its window.
        if (wayland) mainForm_->installEventFilter(this);
        mainForm_->show();
    }
    const int code = exec();
    stopWatchingTerminationSignals();
    if (wayland) endWithoutPlatformTeardown(code);
    mainForm_ = nullptr;
    forms_.clear();
    return code;
}

char32_t Application::readDecimalSeparator() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QByteArray name = qgetenv(variable);
        if (name.isEmpty()) continue;
        const QString point = QLocale(QString::fromLocal8Bit(name)).decimalPoint();
        return point.size() == 1 ? char32_t{point.front().unicode()} : U'.';
    }
    return U'.';
}

void Application::rereadFormatSettings() {
    decimalSeparator_ = readDecimalSeparator();
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    // Nothing objects to the main form's closing: the loop would end with 0 right after it,
    // once the toolkit had hidden the window (see endWithoutPlatformTeardown).
    if (event->type() == QEvent::Close && watched == mainForm_) endWithoutPlatformTeardown(0);
    return QApplication::eventFilter(watched, event);
}

bool Application::event(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) rereadFormatSettings();
    return QApplication::event(event);
}

QString Application::reportText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
    return message;
}

void Application::reportException(const std::exception_ptr& exception) {
    QString message;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& failure) {
        message = QString::fromUtf8(failure.what());
    } catch (...) {
        message = QStringLiteral("Unknown exception");
    }
    QPointer<QWidget> owner = ownerWindow();
    MessageBox report(QMessageBox::Critical, title_, reportText(message), owner, false);
    report.exec();
    if (owner) owner->activateWindow();
}

void Application::watchTerminationSignals() {
    if (signalNotifier_ != nullptr) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe_) != 0) {
        return;
    }
    signalWriteEnd = signalPipe_[0];
    signalNotifier_ = new QSocketNotifier(signalPipe_[1], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalPipe_[1], bytes, sizeof bytes) > 0) {
        }
        // On Wayland at once: returning from an open notice would hide and destroy its window
        // first (see endWithoutPlatformTeardown).
        if (platformName().startsWith(QLatin1String("wayland"))) endWithoutPlatformTeardown(0);
        quit();
    });
}

void Application::stopWatchingTerminationSignals() {
    if (signalNotifier_ == nullptr) return;
    signalWriteEnd = -1;
    delete signalNotifier_;
    signalNotifier_ = nullptr;
    ::close(signalPipe_[0]);
    ::close(signalPipe_[1]);
}

char32_t decimalSeparator() {
    Application* application = Application::instance();
    return application != nullptr ? application->decimalSeparator()
                                  : Application::readDecimalSeparator();
}

void showMessage(const QString& text) {
    QPointer<QWidget> owner = ownerWindow();
    MessageBox notice(QMessageBox::NoIcon, applicationTitle(), text, owner, true);
    notice.exec();
    // The window that was active before takes the input again; the focus it then gets is the
    // caller's to set.
    if (owner) owner->activateWindow();
}

}  // namespace components
