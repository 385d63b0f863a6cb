#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <string>

#include "resources/dialog_template.h"
#include "ui/dialog_units.h"
#include "ui/types.h"

namespace Tamber_App_Testing {

// The font a template's controls are drawn in.
inline QFont DialogFont(const Tamber_Resources::DialogTemplate& t) {
  QFont font(QString::fromStdString(Tamber_UI::DialogFontFamily(t.font_name)), t.font_points);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// Whether `text` fits `width` pixels on one line or, when `height` holds two
// lines or more, wrapped at word ends within `height`.
inline bool TextFits(const QFontMetrics& metrics, const std::string& text, int width, int height) {
  const QString q = QString::fromStdString(text);
  if (height >= 2 * metrics.height())
    return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, q).height() <= height;
  return metrics.horizontalAdvance(q) <= width && metrics.height() <= height;
}

}  // namespace Tamber_App_Testing
