#include "utils/theme_style.h"

QFont::Weight qtWeight(int cssWeight)
{
    // Qt 6 weights use the same 100..900 scale.
    return static_cast<QFont::Weight>(qBound(100, cssWeight, 900));
}

QFont fontForStyle(const AppTextStyle &style)
{
    QFont font(style.family);
    font.setPixelSize(style.size);
    font.setWeight(qtWeight(style.weight));
    return font;
}

QFont themeFont(const AppTheme &theme)
{
    QFont font(theme.fontFamily);
    font.setPixelSize(theme.textTheme.bodyMedium.size);
    return font;
}

QPalette themePalette(const AppTheme &theme)
{
    const AppColorScheme &s = theme.scheme;
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, theme.scaffoldBackground);
        p.setColor(group, QPalette::WindowText, s.onSurface);
        p.setColor(group, QPalette::Base, theme.input.fill);
        p.setColor(group, QPalette::AlternateBase, theme.scaffoldBackground);
        p.setColor(group, QPalette::Text, s.onSurface);
        p.setColor(group, QPalette::Button, s.surface);
        p.setColor(group, QPalette::ButtonText, s.onSurface);
        p.setColor(group, QPalette::BrightText, s.onPrimary);
        p.setColor(group, QPalette::Highlight, s.primary);
        p.setColor(group, QPalette::HighlightedText, s.onPrimary);
        p.setColor(group, QPalette::Link, s.primary);
        p.setColor(group, QPalette::LinkVisited, theme.primaryColorDark);
        p.setColor(group, QPalette::PlaceholderText, theme.input.hint);
        p.setColor(group, QPalette::ToolTipBase, theme.messageBar.background);
        p.setColor(group, QPalette::ToolTipText, theme.messageBar.content);
        p.setColor(group, QPalette::Light, theme.card.colour);
        p.setColor(group, QPalette::Midlight, theme.divider.colour);
        p.setColor(group, QPalette::Mid, theme.card.border);
        p.setColor(group, QPalette::Dark, theme.input.label);
        p.setColor(group, QPalette::Shadow, theme.card.shadow);
    }
    // Disabled controls: the same roles, faded.
    p.setColor(QPalette::Disabled, QPalette::Window, theme.scaffoldBackground);
    p.setColor(QPalette::Disabled, QPalette::Base, theme.input.fill);
    p.setColor(QPalette::Disabled, QPalette::Button, s.surface);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, withOpacity(s.onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(s.primary, 0.38));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, s.onPrimary);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, withOpacity(theme.input.hint, 0.6));
    return p;
}

QString themeStyleSheet(const AppTheme &theme)
{
    const AppColorScheme &s = theme.scheme;
    const auto c = [](const QColor &colour) { return cssColor(colour); };
    // Qt style sheets take whole pixels; the focused border's 1.5 is drawn as 2.
    const int focusWidth = qRound(theme.input.focusedWidth + 0.01);
    const int restPadding = theme.input.contentPadding;
    const int focusPadding = restPadding - (focusWidth - 1);
    QString css;
    css += QStringLiteral("QMainWindow, QDialog { background: %1; }\n")
               .arg(c(theme.scaffoldBackground));
    // Static texts are selectable; the selection shows in the primary colour at 0.38.
    css += QStringLiteral("QLabel { selection-background-color: %1; selection-color: %2; }\n")
               .arg(c(withOpacity(s.primary, 0.38)), c(s.onSurface));
    css +=
        QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
                       " background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                       " padding: %5px; selection-background-color: %6; selection-color: %7; }\n")
            .arg(c(theme.input.fill), c(s.onSurface), c(theme.input.border))
            .arg(theme.input.radius)
            .arg(restPadding)
            .arg(c(s.primary), c(s.onPrimary));
    css += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus,"
                          " QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus {"
                          " border: %1px solid %2; padding: %3px; }\n")
               .arg(focusWidth)
               .arg(c(theme.input.focusedBorder))
               .arg(focusPadding);
    // The drop-down button is part of the field: no bevel of its own. A box with a look of its
    // own shows only a down-arrow image, so the combo paints its arrow itself (label_elision).
    css += QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding;"
                          " subcontrol-position: center right; width: 20px; border: none;"
                          " background: transparent; }\n");
    // Qt's own dialogs (print preview, print and page set-up, the file dialog) size their
    // fields for the platform's look: they keep the colours but not the roomy padding.
    QStringList qtDialogFields;
    QStringList qtDialogFocused;
    for (const char *dialog : {"QPrintPreviewDialog", "QPrintDialog", "QPageSetupDialog",
                               "QFileDialog"}) {
        for (const char *field : {"QLineEdit", "QComboBox", "QSpinBox", "QDoubleSpinBox"}) {
            qtDialogFields.append(QStringLiteral("%1 %2").arg(QLatin1String(dialog),
                                                              QLatin1String(field)));
            qtDialogFocused.append(qtDialogFields.constLast() + QStringLiteral(":focus"));
        }
    }
    css += qtDialogFields.join(QStringLiteral(", "))
           + QStringLiteral(" { padding: 1px 4px; border-radius: 4px; }\n");
    css += qtDialogFocused.join(QStringLiteral(", "))
           + QStringLiteral(" { padding: %1px %2px; }\n").arg(qMax(0, 2 - focusWidth)).arg(qMax(0, 5 - focusWidth));
    // An editor inside a field frame of its own (the client forms) is framed once, by that.
    css += QStringLiteral("*[framedByField=\"true\"], *[framedByField=\"true\"]:focus {"
                          " border: none; background: transparent; padding: 2px 0px; }\n");
    css += QStringLiteral("*[error=\"true\"] { border: 1px solid %1; }\n")
               .arg(c(theme.input.errorBorder));
    // Cards: any frame marked with the property card=true.
    css += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2;"
                          " border-radius: %3px; }\n")
               .arg(c(theme.card.colour), c(theme.card.border))
               .arg(theme.card.radius);
    // App bars: any frame marked appBar=true; square top, rounded bottom.
    css += QStringLiteral("QFrame[appBar=\"true\"] { background: %1; color: %2; border: none;"
                          " border-bottom-left-radius: %3px; border-bottom-right-radius: %3px; }\n"
                          "QFrame[appBar=\"true\"] QLabel { color: %2; }\n")
               .arg(c(theme.appBar.background), c(theme.appBar.foreground))
               .arg(theme.appBar.bottomRadius);
    // Icon buttons on a bar: a round tint of the bar's foreground on hover and press, never the
    // platform's light bevel on the coloured bar.
    css += QStringLiteral("QFrame[appBar=\"true\"] QToolButton { background: transparent;"
                          " border: none; border-radius: 20px; }\n"
                          "QFrame[appBar=\"true\"] QToolButton:hover { background: %1; }\n"
                          "QFrame[appBar=\"true\"] QToolButton:pressed { background: %2; }\n")
               .arg(c(withOpacity(theme.appBar.foreground, 0.12)),
                    c(withOpacity(theme.appBar.foreground, 0.24)));
    css += QStringLiteral("QFrame[divider=\"true\"] { background: %1; border: none;"
                          " min-height: %2px; max-height: %2px; }\n")
               .arg(c(theme.divider.colour))
               .arg(theme.divider.thickness);
    css += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3;"
                          " border-radius: %4px; padding: 4px; }\n"
                          "QMenu::item { padding: 6px 16px; border-radius: 8px; }\n"
                          "QMenu::item:selected { background: %5; }\n"
                          "QMenu::item:disabled { color: %6; }\n")
               .arg(c(s.surface), c(s.onSurface), c(theme.menu.border))
               .arg(theme.menu.radius)
               .arg(c(withOpacity(s.primary, 0.12)), c(withOpacity(s.onSurface, 0.38)));
    css += QStringLiteral("QToolTip { background: %1; color: %2; border: none;"
                          " border-radius: 8px; padding: 6px; }\n")
               .arg(c(theme.messageBar.background), c(theme.messageBar.content));
    // Scroll bars: one slim bar in the theme's colours for every scrolled page and list,
    // without the platform's arrow buttons and sunken groove, which drew a frame beside the
    // card lists (the clients, the console's security events) as soon as they scrolled.
    css += QStringLiteral("QScrollBar:vertical { background: transparent; border: none;"
                          " width: %1px; margin: 0; }\n"
                          "QScrollBar:horizontal { background: transparent; border: none;"
                          " height: %1px; margin: 0; }\n"
                          "QScrollBar::handle { background: %2; border-radius: %3px; margin: 2px; }\n"
                          "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %4; }\n"
                          "QScrollBar::handle:vertical { min-height: 32px; }\n"
                          "QScrollBar::handle:horizontal { min-width: 32px; }\n"
                          "QScrollBar::add-line, QScrollBar::sub-line { border: none;"
                          " background: none; width: 0px; height: 0px; }\n"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
               .arg(kScrollBarExtent)
               .arg(c(withOpacity(s.onSurface, 0.28)))
               .arg((kScrollBarExtent - 4) / 2)
               .arg(c(withOpacity(s.onSurface, 0.45)));
    css += QStringLiteral("QListView, QTreeView, QTableView { background: %1; color: %2;"
                          " border: 1px solid %3; border-radius: 8px;"
                          " selection-background-color: %4; selection-color: %5; }\n")
               .arg(c(s.surface), c(s.onSurface), c(theme.divider.colour),
                    c(withOpacity(s.primary, 0.12)), c(s.primary));
    return css;
}
