// Holds a long text on the clipboard for the long-paste benchmark, as a text editor a user
// copied it from would: zeros and then "120", the given length in bytes in all.
//   clipboard_owner 10485760     prints "ready" once it owns the clipboard, runs until killed
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const long long length = argc > 1 ? std::atoll(argv[1]) : 10LL << 20;
    QString text(static_cast<qsizetype>(std::max(0LL, length - 3)), u'0');
    text += QStringLiteral("120");
    QApplication::clipboard()->setText(text);
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return application.exec();
}
