#include "components/application.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QStyle>
#include <array>
#include <cerrno>
#include <csignal>

#include "components/form.h"
#include "components/handler.h"

namespace components {

namespace {

constexpr std::array terminationSignals{SIGTERM, SIGHUP, SIGINT};
std::array<struct sigaction, terminationSignals.size()> previousActions{};
volatile std::sig_atomic_t signalWriteEnd = -1;

// Only async-signal-safe calls here: the loop learns of the signal through the pipe.
extern "C" void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    if (signalWriteEnd >= 0) static_cast<void>(!::write(signalWriteEnd, &byte, 1));
    errno = savedErrno;
}

// A message box that opens in the middle of the screen rather than over its owner.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (const QScreen* where = screen()) {
            const QRect available = where->availableGeometry();
            move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(),
                                     available)
                     .topLeft());
        }
    }
};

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

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    decimalSeparator_ = readDecimalSeparator();
}

Application::~Application() {
    forms_.clear();
    restoreTerminationSignals();
}

Application* Application::instance() {
    return qobject_cast<Application*>(QCoreApplication::instance());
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
    if (mainForm_ != nullptr) mainForm_->show();
    const int code = exec();
    restoreTerminationSignals();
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
    QMessageBox report(QMessageBox::Critical, title_, reportText(message), QMessageBox::Ok, owner);
    report.exec();
    if (owner) owner->activateWindow();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException();
        return false;
    }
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
        quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < terminationSignals.size(); ++i) {
        sigaction(terminationSignals[i], &action, &previousActions[i]);
    }
}

void Application::restoreTerminationSignals() {
    if (signalNotifier_ == nullptr) return;
    for (std::size_t i = 0; i < terminationSignals.size(); ++i) {
        sigaction(terminationSignals[i], &previousActions[i], nullptr);
    }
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
    CentredMessageBox notice(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, owner);
    notice.setDefaultButton(QMessageBox::Ok);
    notice.setEscapeButton(QMessageBox::Ok);
    notice.exec();
    // The window that was active before takes the input again; the focus it then gets is the
    // caller's to set.
    if (owner) owner->activateWindow();
}

}  // namespace components
