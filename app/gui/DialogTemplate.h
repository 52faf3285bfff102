// Dialog templates as data, and the one builder that turns a template into widgets.
//
// Positions and sizes are in dialog units, which scale with the dialog's font as they
// do on the platform the templates were drawn for: a horizontal unit is a quarter of
// the average width of the Latin letters, a vertical unit an eighth of the font height.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <span>
#include <vector>

class QFont;
class QKeyEvent;
class QResizeEvent;

enum class ControlKind {
    GroupBox,
    PushButton,
    Label,
    Edit,
    MultiLineEdit,
    ListBox,
    DropDownList,  // a closed box that opens a list to choose from; takes no typing
    CheckBox,
    TreeView,
    Icon,  // the program's icon
    ProgressBar,
    MapView,  // the map of the shown file (map::MapView)
    MapWorkspace,  // the map with the file's items, their statistics and profile (MapWorkspace)
};

// Styles a control row may carry.
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kStyleHidden = 1u << 0,
    kStyleDisabled = 1u << 1,
    kStyleReadOnly = 1u << 2,
    kStyleSorted = 1u << 3,  // list box keeps its lines in ListBoxLess order
    kStyleCentred = 1u << 4,
    kStyleSunken = 1u << 5,
    kStyleVScroll = 1u << 6,
    kStyleDefault = 1u << 7,  // the push button Enter presses when no other button has the focus
};

// How a control follows a dialog that grows beyond its template size: each edge moves
// by so many quarters of the extra width (left, right) or height (top, bottom). Edges
// that meet move by the same share, so neighbours stay neighbours.
struct EdgeShares {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;  // UTF-8
    int x, y, width, height;
    unsigned style;
    EdgeShares grow = {};
};

enum DialogStyle : unsigned {
    kDialogNone = 0,
    kDialogMaximizeBox = 1u << 0,
    // A fixed frame that can still be maximised: the size is set, not fixed.
    kDialogResizableByMaximize = 1u << 1,
    // A sizing frame: never smaller than the template, and the controls follow
    // their EdgeShares when it grows.
    kDialogResizable = 1u << 2,
};

struct DialogTemplate {
    int id;
    const char* caption;  // UTF-8
    int pointSize;        // of the desktop's UI font, which stands in for "MS Shell Dlg"
    int width, height;    // client area, dialog units
    unsigned style;
    std::span<const ControlTemplate> controls;
};

struct DialogBaseUnits {
    int x = 0;  // average width of the 52 Latin letters, rounded
    int y = 0;  // font height
};

DialogBaseUnits BaseUnitsOf(const QFont& font);
// Rounds as the platform's MulDiv does.
QRect DialogUnitsToPixels(int x, int y, int width, int height, DialogBaseUnits base);
// The dialog font of a template: the desktop's UI font family at the template's size.
QFont DialogFont(int pointSize);
// The translation context of the templates' texts.
inline constexpr char kDialogContext[] = "Dialog";
// A template's text (UTF-8, the program's Chinese) in the program's language.
QString DialogText(const char* text);
// Object name of a control: its id in decimal.
QString ControlName(int id);

// A modal dialog built from a template. Enter and Escape behave as in the dialogs of
// the original platform: Escape cancels; Enter presses the focused push button, else
// the template's default button, else closes the dialog as accepted.
class CTemplateDialog : public QDialog {
    Q_OBJECT
public:
    CTemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent);

    const DialogTemplate& Template() const { return template_; }
    DialogBaseUnits BaseUnits() const { return baseUnits_; }

    // The control with an id, or null.
    template <class Widget>
    Widget* Control(int id) const {
        return findChild<Widget*>(ControlName(id), Qt::FindDirectChildrenOnly);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A change of language shows the template's texts in the new one.
    void changeEvent(QEvent* event) override;
    void RetranslateTemplate();

private:
    struct TextControl {
        QWidget* widget;
        const ControlTemplate* row;
    };
    struct PlacedControl {
        QWidget* widget;
        QRect templateRect;  // pixels, at the template's size
        EdgeShares grow;
    };

    const DialogTemplate& template_;
    DialogBaseUnits baseUnits_;
    QSize templateSize_;
    std::vector<PlacedControl> growing_;  // controls of a resizable dialog that move or grow
    std::vector<TextControl> texts_;      // controls that show a template text
};
