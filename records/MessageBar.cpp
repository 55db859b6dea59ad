/*
 * A closable bar of plain, selectable text with an information or error icon, tinted from the
 * current palette. showMessage() sets the text, the icon and the accessible description, recolours
 * the bar and shows it. The close button only hides it, and text() then reads empty. A change of
 * the application palette recolours the bar, so its tint follows light and dark desktops.
 */
#include "records/MessageBar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace varne::records {

MessageBar::MessageBar(QWidget* parent) : QFrame(parent) {
    setAccessibleName(tr("Message"));
    setFrameShape(QFrame::StyledPanel);
    layout_.setContentsMargins(8, 6, 4, 6);
    layout_.addWidget(&icon_, 0, Qt::AlignTop);
    text_.setWordWrap(true);
    // Plain text, so a message holding '<' or '&', as a path or a driver's reason may, shows as
    // written rather than as markup.
    text_.setTextFormat(Qt::PlainText);
    text_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout_.addWidget(&text_, 1);
    close_.setAutoRaise(true);
    close_.setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_.setToolTip(tr("Close"));
    close_.setAccessibleName(tr("Close the message"));
    layout_.addWidget(&close_, 0, Qt::AlignTop);
    connect(&close_, &QToolButton::clicked, this, &QWidget::hide);
    // Hidden until the first showMessage().
    hide();
}

void MessageBar::showMessage(Kind kind, const QString& text) {
    kind_ = kind;
    text_.setText(text);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon_.setPixmap(style()
                        ->standardIcon(kind == Kind::Error ? QStyle::SP_MessageBoxCritical
                                                           : QStyle::SP_MessageBoxInformation)
                        .pixmap(size, size));
    setAccessibleDescription(text);
    restyle();
    show();
}

QString MessageBar::text() const {
    // Hidden or closed counts as no message, though the label still holds the last text; the
    // parent's own visibility does not matter.
    return isVisibleTo(parentWidget()) ? text_.text() : QString();
}

void MessageBar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Only application palette changes restyle. The bar's own change from setStyleSheet does not
    // set off another round.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        restyle();
    }
}

void MessageBar::restyle() {
    // A tint of the palette's own base towards red or blue: readable on light and dark desktops.
    const QColor base = QApplication::palette(this).color(QPalette::Base);
    const QColor tint = kind_ == Kind::Error ? QColor(0xD0, 0x30, 0x30) : QColor(0x30, 0x70, 0xD0);
    // Each channel moves `amount` of the way from base to tint: a channel of 1.0 on the base and
    // 0.2 on the tint gives 0.904 at 0.12.
    const auto mix = [&](double amount) {
        return QColor::fromRgbF(
            static_cast<float>(base.redF() + (tint.redF() - base.redF()) * amount),
            static_cast<float>(base.greenF() + (tint.greenF() - base.greenF()) * amount),
            static_cast<float>(base.blueF() + (tint.blueF() - base.blueF()) * amount));
    };
    // The fill is 0.12 of the way to the tint and the border 0.55, so the border stands out from
    // the fill. The selector writes the namespaced class name with "--" for "::", as Qt style
    // sheets require.
    const QString sheet =
        QStringLiteral("varne--records--MessageBar { background: %1; border: 1px solid "
                       "%2; border-radius: 4px; }")
            .arg(mix(0.12).name(), mix(0.55).name());
    // A style sheet changes the palette in turn: set it only when it differs.
    if (sheet != styleSheet()) {
        setStyleSheet(sheet);
    }
}

} // namespace varne::records
