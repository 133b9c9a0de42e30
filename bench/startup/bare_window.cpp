// The yardstick for the start-up benchmark: a plain Qt Widgets window with the same ten widgets
// at the same places as the calculator's window, and nothing else (no font choice, no handlers,
// no component layer).
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

template <typename W>
W* place(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* widget = new W(text, parent);
    widget->setGeometry(left, top, width, height);
    return widget;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Поездка в город"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Поездка в город"));
    place<QLabel>(&window, QStringLiteral("Расстояние, км"), 48, 24, 80, 13);
    place<QLabel>(&window, QStringLiteral("Цена бензина (руб/литр)"), 288, 24, 125, 13);
    place<QLabel>(&window, QStringLiteral("Потребление бензина (литров на 100 км )"), 16, 80, 115,
                  25)
        ->setWordWrap(true);
    place<QLabel>(&window, QString(), 24, 136, 209, 41)->setWordWrap(true);
    place<QLabel>(&window, QStringLiteral("Расход топлива в литрах составит:"), 296, 96, 178, 13);
    place<QLineEdit>(&window, QString(), 136, 16, 73, 21);
    place<QLineEdit>(&window, QString(), 424, 16, 73, 21);
    place<QLineEdit>(&window, QString(), 144, 80, 73, 21);
    place<QCheckBox>(&window, QStringLiteral("туда и обратно"), 376, 56, 97, 17)->setChecked(true);
    place<QPushButton>(&window, QStringLiteral("Вычислить"), 392, 144, 75, 25);
    window.move(302, 124);
    window.resize(529, 211);
    window.show();
    return QApplication::exec();
}
