#include "components/check_box.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProxyStyle>
#include <cmath>

#include "components/text_metrics.h"

namespace components {

namespace {

// The box and the gap before the caption follow the check box's font, as the rest of the window
// does, rather than the screen's resolution: 13 and 4 pixels for a font whose "0" is 13 high.
class CheckBoxStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (widget != nullptr) {
            const int n = textHeight(widget->font());
            switch (metric) {
                case PM_IndicatorWidth:
                case PM_IndicatorHeight:
                    return n;
                case PM_CheckBoxLabelSpacing:
                    return static_cast<int>(std::lround(4.0 * n / 13.0));
                default:
                    break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One for all check boxes, owned by the application.
QStyle* checkBoxStyle() {
    static QPointer<CheckBoxStyle> style;
    if (style == nullptr) {
        style = new CheckBoxStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
    setTristate(false);
    setStyle(checkBoxStyle());
}

}  // namespace components
