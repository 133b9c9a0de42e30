#pragma once

#include <QApplication>
#include <QIcon>
#include <QString>
#include <exception>
#include <initializer_list>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace components {

class Form;

// The application object: its title, its icon, its forms, the message loop with the default
// error report, and the decimal separator of the user's number format.
//
//   Application application(argc, argv);
//   application.initialize(QStringLiteral("org.example.App"), QIcon(":/icons/app.png"));
//   application.setTitle(QStringLiteral("Поездка в город"));
//   application.createForm(Form1);   // the first form created is the main window
//   return application.run();        // 0 once the main window is closed, or on SIGTERM,
//                                    // SIGHUP or SIGINT
class Application : public QApplication {
    Q_OBJECT
public:
    // Opens the window system (without a usable display: one line on standard error, exit
    // code 1) and loads Qt's translations for the user's language. From here on SIGTERM,
    // SIGHUP and SIGINT end the process with exit code 0 (outside run()'s loop at once), and a
    // session bus that accepts connections but does not answer within a second is given up
    // (one line on standard error; no accessibility then), rather than waited for.
    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance();

    // Names the application to the desktop (its desktop entry) and sets its icon.
    void initialize(const QString& desktopId, const QIcon& icon);

    // An icon of PNG images, one per size, read as PNG: letting Qt guess the format would load
    // every image plugin (SVG, JPEG, ...) at start-up first.
    //   Application::pngIcon({":/icons/app-32.png", ":/icons/app-16.png"})
    static QIcon pngIcon(std::initializer_list<QString> paths);

    // The caption of every message box the application shows.
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }

    // Creates a form, stores it in reference and keeps it until run() returns.
    template <class F>
    void createForm(F*& reference) {
        auto form = std::make_unique<F>();
        reference = form.get();
        adoptForm(std::move(form));
    }
    Form* mainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until the main form is closed or a
    // termination signal arrives; destroys the forms and returns 0. On Wayland it does not
    // return: the process then ends at once with exit code 0 (on a close, as soon as the main
    // form is asked to close), without hiding or destroying the forms and without Qt's
    // teardown of its Wayland connection, which can wait for good (Qt 6.4).
    int run();

    // The decimal separator of the user's number format as last read: the first of LC_ALL,
    // LC_NUMERIC and LANG that is set names the locale; "." when none is set or when its
    // separator is not a single character.
    //   LC_ALL unset, LC_NUMERIC=ru_RU.UTF-8  -> U','
    //   LC_ALL=C                              -> U'.'
    char32_t decimalSeparator() const { return decimalSeparator_; }
    static char32_t readDecimalSeparator();
    // Reads the user's number format again; runs by itself on every QEvent::LocaleChange.
    void rereadFormatSettings();

    // The default error report: a modal box with the title as caption, the message, the stop
    // icon and one OK button. A full stop is added to a non-empty message whose last character
    // comes after "." in the character set:
    //   "Floating point overflow" -> "Floating point overflow."
    //   "Done!" -> "Done!",  "1,5" -> "1,5.",  "a." -> "a."
    void reportException(const std::exception_ptr& exception);
    static QString reportText(const QString& message);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Qt's own texts (the fields' context menu, ...) in the user's language, from Qt's
    // translations (qtbase_ru.qm and so on); where none is found they stay English.
    void loadToolkitTranslations();
    void adoptForm(std::unique_ptr<Form> form);
    // The loop's part in ending on a termination signal: the pipe it reads them from.
    void watchTerminationSignals();
    void stopWatchingTerminationSignals();

    QString title_;
    std::vector<std::unique_ptr<Form>> forms_;
    Form* mainForm_ = nullptr;
    char32_t decimalSeparator_ = U'.';
    int signalPipe_[2] = {-1, -1};
    QSocketNotifier* signalNotifier_ = nullptr;
};

// The decimal separator in force: the running Application's, else read from the environment now.
char32_t decimalSeparator();

// The notice: a modal box centred on the screen, with the application title as caption, the
// text, no icon and one OK button that Enter and Escape both press. Returns once it is closed.
void showMessage(const QString& text);

}  // namespace components
