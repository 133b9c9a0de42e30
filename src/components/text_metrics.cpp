/*
 * Gives the font's one-line height, not the outline of the digit itself.
 */
#include "components/text_metrics.h"

#include <QFontMetrics>
#include <QString>

namespace components {

int textHeight(const QFont& font) {
    return QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("0")).height();
}

}  // namespace components
