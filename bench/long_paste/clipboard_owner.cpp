// Holds a long text on the clipboard for the long-paste benchmark, as a text editor a user
// copied it from would: "120," followed by zeros up to the given length in bytes.
//   clipboard_owner 10485760     prints "ready" once it owns the clipboard, runs until killed
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const long long length = argc > 1 ? std::atoll(argv[1]) : 10LL << 20;
    QString text = QStringLiteral("120,");
    text += QString(static_cast<qsizetype>(std::max(0LL, length - text.size())), u'0');
    QApplication::clipboard()->setText(text);
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return application.exec();
}
