// Qt's own texts in the user's language: the fields' context menu follows the locale the
// program starts under, while the notice and the error report keep their button "OK".
#include <QAction>
#include <QApplication>
#include <QMenu>

#include "gui_test.h"

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void fieldContextMenuInTheUsersLanguage();
};

void TranslationsTest::fieldContextMenuInTheUsersLanguage() {
    // The menu's items, without accelerator marks and shortcuts, for each language tested.
    const QMap<QString, QStringList> expected{
        {QStringLiteral("ru"),
         {"Отменить действие", "Повторить действие", "Вырезать", "Копировать", "Вставить",
          "Удалить", "Выделить всё"}},
        {QStringLiteral("en"), {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}},
    };
    const QString language = QLocale().name().section(u'_', 0, 0);
    QVERIFY2(expected.contains(language), qPrintable(QLocale().name()));

    auto form = guitest::showForm();
    form->Edit1->setText(QStringLiteral("120"));
    QStringList items;
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            items << action->text().section(u'\t', 0, 0).remove(u'&');
        }
        menu->close();
    });
    // Polling from before the click, so that a menu run inside the click is closed as well.
    closer.start();
    QTest::mouseClick(form->Edit1, Qt::RightButton, Qt::NoModifier, QPoint(4, 10));
    QTRY_VERIFY(!items.isEmpty());
    qInfo() << items;
    QCOMPARE(items, expected.value(language));
}

POEZDKA_GUI_TEST_MAIN(TranslationsTest)
#include "translations_test.moc"
