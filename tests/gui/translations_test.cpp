// Qt's own texts in the user's language: the fields' context menu follows the locale the
// program starts under, while the notice and the error report keep their button "OK". The
// locale's decimal separator is the fields' and the results', also where its language is written
// right to left.
#include <QAction>
#include <QApplication>
#include <QMenu>

#include "components/application.h"
#include "gui_test.h"

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void fieldContextMenuInTheUsersLanguage();
    void separatorOfTheRegionalFormat();
};

void TranslationsTest::fieldContextMenuInTheUsersLanguage() {
    // The menu's items, without accelerator marks and shortcuts, for each language tested.
    const QMap<QString, QStringList> expected{
        {QStringLiteral("ru"),
         {"Отменить действие", "Повторить действие", "Вырезать", "Копировать", "Вставить",
          "Удалить", "Выделить всё"}},
        {QStringLiteral("en"), {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}},
        {QStringLiteral("ar"), {"تراجع", "أعد", "قصّ", "انسخ", "ألصق", "احذف", "حدّد الكلّ"}},
        {QStringLiteral("he"), {"בטל", "בצע שוב", "גזור", "העתק", "הדבק", "מחק", "בחר הכל"}},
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

void TranslationsTest::separatorOfTheRegionalFormat() {
    const QMap<QString, char32_t> expected{
        {QStringLiteral("ru_RU"), U','},
        {QStringLiteral("en_US"), U'.'},
        {QStringLiteral("ar_EG"), U'\u066B'},
        {QStringLiteral("he_IL"), U'.'},
    };
    const QString name = QLocale().name();
    QVERIFY2(expected.contains(name), qPrintable(name));
    const char32_t got = components::decimalSeparator();
    qInfo() << name << "separator" << Qt::hex << static_cast<unsigned>(got);
    QCOMPARE(got, expected.value(name));

    // The field takes it, and the results show it.
    const QString separator = QString::fromUcs4(&got, 1);
    auto form = guitest::showForm();
    form->Edit1->setText(QStringLiteral("120"));
    form->Edit2->setText(QStringLiteral("45") + separator + u'5');
    form->Edit3->setText(QStringLiteral("8"));
    form->Button1->click();
    QCOMPARE(form->Label4->text(), QStringLiteral("Поездка в город  и обратно обойдется в 873") +
                                       separator + QStringLiteral("6 руб."));
    QCOMPARE(form->Label5->text(),
             QStringLiteral("расход топлива составит  19") + separator + QStringLiteral("2 л."));
}

POEZDKA_GUI_TEST_MAIN(TranslationsTest)
#include "translations_test.moc"
