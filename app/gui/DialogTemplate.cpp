#include "app/gui/DialogTemplate.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

#include "WayfoldVersion.h"
#include "app/gui/DialogTemplates.h"
#include "app/gui/MapWorkspace.h"
#include "app/gui/map/MapView.h"
#include "app/gui/ResourceIds.h"

namespace {

constexpr char kLatinLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int MulDiv(int number, int numerator, int denominator) {
    long long product = static_cast<long long>(number) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

QWidget* CreateControl(const ControlTemplate& row, QWidget* parent) {
    const QString text = DialogText(row.text);
    switch (row.kind) {
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, parent);
        // The dialog decides what Enter presses (see keyPressEvent), not Qt's
        // auto-default machinery.
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        if (row.style & kStyleCentred) {
            label->setAlignment(Qt::AlignCenter);
        } else {
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        if (row.style & kStyleSunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return label;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(row.style & kStyleReadOnly);
        return edit;
    }
    case ControlKind::MultiLineEdit: {
        auto* edit = new QPlainTextEdit(text, parent);
        edit->setReadOnly(row.style & kStyleReadOnly);
        edit->setVerticalScrollBarPolicy((row.style & kStyleVScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        return edit;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setProperty("sorted", bool(row.style & kStyleSorted));
        return list;
    }
    case ControlKind::DropDownList:
        // Not editable: what it shows is always one of its entries, or nothing.
        return new QComboBox(parent);
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::TreeView: {
        auto* tree = new QTreeWidget(parent);
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        tree->setRootIsDecorated(false);
        tree->setUniformRowHeights(true);
        return tree;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(parent);
        label->setPixmap(ProgramIcon().pixmap(32, 32));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::MapView:
        return new map::MapView(parent);
    case ControlKind::MapWorkspace:
        return new MapWorkspace(parent);
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(true);
        bar->setAlignment(Qt::AlignCenter);
        bar->reset();
        return bar;
    }
    }
    return nullptr;
}

// Shows a control's template text in the program's language.
void SetControlText(QWidget* control, const ControlTemplate& row) {
    const QString text = DialogText(row.text);
    if (auto* box = qobject_cast<QGroupBox*>(control)) box->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control); label && row.kind == ControlKind::Label) label->setText(text);
}

}  // namespace

QString DialogText(const char* text) {
    if (!text || !*text) return {};
    QString source = QString::fromUtf8(text);
    // Texts that name the version are translated once for every version.
    const QString version = QStringLiteral(WAYFOLD_VERSION);
    if (source.contains(version)) {
        source.replace(version, QStringLiteral("%1"));
        return QCoreApplication::translate(kDialogContext, source.toUtf8().constData()).arg(version);
    }
    return QCoreApplication::translate(kDialogContext, text);
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(QString::fromLatin1(kLatinLetters));
    DialogBaseUnits base;
    base.x = (letters / 26 + 1) / 2;
    base.y = metrics.height();
    return base;
}

QRect DialogUnitsToPixels(int x, int y, int width, int height, DialogBaseUnits base) {
    return QRect(MulDiv(x, base.x, 4), MulDiv(y, base.y, 8), MulDiv(width, base.x, 4), MulDiv(height, base.y, 8));
}

QFont DialogFont(int pointSize) {
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    return font;
}

QString ControlName(int id) { return QString::number(id); }

CTemplateDialog::CTemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), template_(dialogTemplate) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (template_.style & kDialogMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    setWindowTitle(DialogText(template_.caption));
    setWindowIcon(ProgramIcon());

    QFont font = DialogFont(template_.pointSize);
    setFont(font);
    baseUnits_ = BaseUnitsOf(font);

    QRect client = DialogUnitsToPixels(0, 0, template_.width, template_.height, baseUnits_);
    templateSize_ = client.size();
    if (template_.style & kDialogResizable) {
        setMinimumSize(templateSize_);
        resize(templateSize_);
    } else if (template_.style & kDialogResizableByMaximize) {
        resize(templateSize_);
    } else {
        setFixedSize(templateSize_);
    }

    for (const ControlTemplate& row : template_.controls) {
        QWidget* control = CreateControl(row, this);
        if (!control) continue;
        if (row.id != kIdcStatic) control->setObjectName(ControlName(row.id));
        // Labels with an id show what the dialog writes into them (counters); only
        // the fixed texts change with the language.
        if (row.text && *row.text && !(row.kind == ControlKind::Label && row.id != kIdcStatic)) {
            texts_.push_back({control, &row});
        }
        QRect rect = DialogUnitsToPixels(row.x, row.y, row.width, row.height, baseUnits_);
        if (row.kind == ControlKind::DropDownList) {
            // The template's height includes the dropped-down list; the closed box
            // is as tall as its edit field.
            rect.setHeight(control->sizeHint().height());
        }
        control->setGeometry(rect);
        if (row.style & kStyleDisabled) control->setEnabled(false);
        if (row.style & kStyleHidden) control->setVisible(false);
        if ((row.style & kStyleDefault) && row.kind == ControlKind::PushButton) {
            static_cast<QPushButton*>(control)->setDefault(true);
        }
        const EdgeShares& grow = row.grow;
        if ((template_.style & kDialogResizable) && (grow.left || grow.top || grow.right || grow.bottom)) {
            growing_.push_back({control, rect, grow});
        }
    }
}

void CTemplateDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int extraWidth = std::max(0, event->size().width() - templateSize_.width());
    const int extraHeight = std::max(0, event->size().height() - templateSize_.height());
    auto share = [](int extra, int quarters) { return extra * quarters / 4; };
    for (const PlacedControl& placed : growing_) {
        const QRect& from = placed.templateRect;
        const EdgeShares& grow = placed.grow;
        int left = from.x() + share(extraWidth, grow.left);
        int top = from.y() + share(extraHeight, grow.top);
        int right = from.x() + from.width() + share(extraWidth, grow.right);
        int bottom = from.y() + from.height() + share(extraHeight, grow.bottom);
        placed.widget->setGeometry(left, top, right - left, bottom - top);
    }
}

void CTemplateDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) RetranslateTemplate();
}

void CTemplateDialog::RetranslateTemplate() {
    setWindowTitle(DialogText(template_.caption));
    for (const TextControl& shown : texts_) SetControlText(shown.widget, *shown.row);
}

void CTemplateDialog::keyPressEvent(QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        QPushButton* target = qobject_cast<QPushButton*>(focusWidget());
        if (!target || !target->isVisible() || !target->isEnabled()) {
            target = nullptr;
            for (QPushButton* button : findChildren<QPushButton*>()) {
                if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                    target = button;
                    break;
                }
            }
        }
        if (target) {
            target->click();
        } else {
            accept();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}
