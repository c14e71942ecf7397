/*
 * A modal dialog that edits one note type, a TTypeRecord with a label, six curve values, R/G/B
 * flags and four colours. setRecord fills the controls, and record() reads them back. While
 * FFilling is set, control changes neither redraw nor count as edits. Afterwards, each spin box,
 * check box, colour button or slider change redraws the priority graph or the colour sample from
 * shownRecord(). FEdited remembers which curve spin boxes the user touched, so record() can return
 * stored values that the spin boxes could not show.
 */
#include "TypeOptions.h"

#include "platform/Platform.h"
#include "types/ColorButton.h"
#include "types/TypeDrawing.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The dialog is fixed at this size, and the constructor centres it by this size.
constexpr QSize DialogSize{408, 352};
// Range of the header-level slider, which starts at the low end.
constexpr int FirstLevel = 127;
constexpr int LastLevel = 255;

// The range is set before any value, so later setValue calls are clamped to it.
QSpinBox* makeSpin(QWidget* parent, const char* name, int min, int max)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(min, max);
    spin->setAlignment(Qt::AlignRight);
    return spin;
}

// A picture of exactly the given size inside a one-pixel frame.
QLabel* makePicture(QWidget* parent, const char* name, QSize size)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::Box);
    label->setLineWidth(1);
    // The one-pixel frame takes a pixel on each side, so the label is two pixels wider and taller
    // than the picture; for example, a 100×50 picture gets a 102×52 label.
    label->setFixedSize(size + QSize(2, 2));
    label->setAlignment(Qt::AlignCenter);
    return label;
}
} // namespace

// Filling with a default record gives every control a defined value and sets FStored. The dialog
// is then centred on the primary work area; for example, a work area at x 0 and 1920 wide puts the
// left edge at (1920 − 408) / 2 = 756.
TTypeOptionDlg::TTypeOptionDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("付箋タイプダイアログ"));
    setModal(true);
    buildControls();
    setRecord(TTypeRecord{});
    setFixedSize(DialogSize);
    const QRect area = platform::screens().primaryWorkArea();
    move(area.x() + (area.width() - DialogSize.width()) / 2,
         area.y() + (area.height() - DialogSize.height()) / 2);
}

void TTypeOptionDlg::buildControls()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    main->setSpacing(6);

    editLabel = new QLineEdit(this);
    editLabel->setObjectName(QStringLiteral("editLabel"));
    checkEVal = new QCheckBox(QStringLiteral("終値を表示する"), this);
    checkEVal->setObjectName(QStringLiteral("checkEVal"));
    checkEVal->setChecked(true);
    auto* labelRow = new QHBoxLayout;
    auto* labelCaption = new QLabel(QStringLiteral("ラベル"), this);
    labelCaption->setBuddy(editLabel);
    labelRow->addWidget(labelCaption);
    labelRow->addWidget(editLabel, 1);
    labelRow->addSpacing(8);
    labelRow->addWidget(checkEVal);
    main->addLayout(labelRow);

    imagePriority = makePicture(this, "imagePriority", PriorityGraphSize);
    main->addWidget(imagePriority, 0, Qt::AlignHCenter);

    // The curve fields under the graph: the rise before the start on the first
    // row, the fall after it on the second.
    sedInit = makeSpin(this, "sedInit", 1, 100);
    sedSSpan = makeSpin(this, "sedSSpan", 0, 1000);
    sedSVal = makeSpin(this, "sedSVal", 1, 100);
    sedEVal = makeSpin(this, "sedEVal", 1, 100);
    sedESpan = makeSpin(this, "sedESpan", 0, 1000);
    sedClose = makeSpin(this, "sedClose", 0, 100);
    // One entry per spin box: the caption before it and the unit after it.
    struct Field
    {
        QSpinBox* spin;
        const char16_t* caption;
        const char16_t* unit;
    };
    const Field fields[2][3] = {
        {{sedInit, u"初期値", u"Pt"}, {sedSSpan, u"初期間隔", u"日"}, {sedSVal, u"指定値", u"Pt"}},
        {{sedEVal, u"期間終値", u"Pt"},
         {sedESpan, u"終了間隔", u"日"},
         {sedClose, u"最終値", u"Pt"}},
    };
    auto* spins = new QGridLayout;
    spins->setHorizontalSpacing(3);
    spins->setVerticalSpacing(3);
    for (int row = 0; row < 2; ++row) {
        for (int cell = 0; cell < 3; ++cell) {
            const Field& f = fields[row][cell];
            // Each field takes four grid columns, so the three fields start at columns 0, 4 and 8,
            // and columns 3 and 7 stay empty as gaps.
            const int column = cell * 4; // caption, spin, unit, gap
            auto* caption = new QLabel(QString::fromUtf16(f.caption), this);
            caption->setBuddy(f.spin);
            spins->addWidget(caption, row, column);
            spins->addWidget(f.spin, row, column + 1);
            spins->addWidget(new QLabel(QString::fromUtf16(f.unit), this), row, column + 2);
        }
    }
    // Only the two gap columns stretch, so extra width spreads the triplets apart instead of
    // widening the spin boxes.
    spins->setColumnStretch(3, 1);
    spins->setColumnStretch(7, 1);
    main->addLayout(spins);
    main->addSpacing(4);

    // The colours: the sample with its header controls on the left, the four
    // colour buttons on the right.
    imageFusen = makePicture(this, "imageFusen", SampleSize);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(FirstLevel, LastLevel);
    TrackBar1->setValue(FirstLevel);
    TrackBar1->setTickInterval(5);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    // The slider is kept exactly as wide as the framed sample above it.
    TrackBar1->setFixedWidth(imageFusen->width());
    TrackBar1->setToolTip(QStringLiteral("優先度によるヘッダの色（左ほど優先度が高い）"));
    cboxR = new QCheckBox(QStringLiteral("R"), this);
    cboxR->setObjectName(QStringLiteral("cboxR"));
    cboxG = new QCheckBox(QStringLiteral("G"), this);
    cboxG->setObjectName(QStringLiteral("cboxG"));
    cboxB = new QCheckBox(QStringLiteral("B"), this);
    cboxB->setObjectName(QStringLiteral("cboxB"));
    auto* flags = new QHBoxLayout;
    flags->addWidget(cboxR);
    flags->addWidget(cboxG);
    flags->addWidget(cboxB);
    flags->addStretch();
    auto* sampleColumn = new QVBoxLayout;
    sampleColumn->setSpacing(2);
    sampleColumn->addWidget(imageFusen);
    sampleColumn->addWidget(TrackBar1);
    sampleColumn->addLayout(flags);

    colorHeader = new TColorButton(this);
    colorHeader->setObjectName(QStringLiteral("colorHeader"));
    colorText = new TColorButton(this);
    colorText->setObjectName(QStringLiteral("colorText"));
    colorBG = new TColorButton(this);
    colorBG->setObjectName(QStringLiteral("colorBG"));
    colorLink = new TColorButton(this);
    colorLink->setObjectName(QStringLiteral("colorLink"));
    const std::pair<TColorButton*, const char16_t*> colors[] = {
        {colorHeader, u"ヘッダテキスト"},
        {colorText, u"付箋テキスト"},
        {colorBG, u"付箋背景色"},
        {colorLink, u"リンクテキスト"},
    };
    auto* colorGrid = new QGridLayout;
    colorGrid->setVerticalSpacing(4);
    int row = 0;
    for (const auto& [button, caption] : colors) {
        const QString text = QString::fromUtf16(caption);
        auto* label = new QLabel(text, this);
        label->setBuddy(button);
        // The caption text also titles that button's colour dialog and names it for accessibility.
        button->setDialogTitle(text);
        button->setAccessibleName(text);
        colorGrid->addWidget(label, row, 0);
        colorGrid->addWidget(button, row, 1);
        ++row;
    }
    // After the loop, row is 4; stretching that empty row keeps the four buttons packed at the
    // top.
    colorGrid->setRowStretch(row, 1);

    auto* colorsRow = new QHBoxLayout;
    colorsRow->addLayout(sampleColumn);
    colorsRow->addSpacing(8);
    colorsRow->addLayout(colorGrid, 1);
    main->addLayout(colorsRow);
    main->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Every curve spin box gets two connections. One redraws the graph. The other records a user
    // edit and drops the out-of-range tooltip, because the shown value is now the one that will be
    // saved.
    for (QSpinBox* spin : {sedInit, sedSSpan, sedSVal, sedEVal, sedESpan, sedClose}) {
        connect(spin, &QSpinBox::valueChanged, this, &TTypeOptionDlg::drawGraph);
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
            if (FFilling)
                return;
            FEdited.insert(spin);
            spin->setToolTip(QString());
        });
    }
    // The check box only affects the graph, while the colours, flags and slider only affect the
    // sample.
    connect(checkEVal, &QCheckBox::toggled, this, &TTypeOptionDlg::drawGraph);
    for (TColorButton* button : {colorHeader, colorText, colorBG, colorLink})
        connect(button, &TColorButton::colorChanged, this, &TTypeOptionDlg::drawSample);
    for (QCheckBox* box : {cboxR, cboxG, cboxB})
        connect(box, &QCheckBox::toggled, this, &TTypeOptionDlg::drawSample);
    connect(TrackBar1, &QSlider::valueChanged, this, &TTypeOptionDlg::drawSample);
}

void TTypeOptionDlg::setRecord(const TTypeRecord& type)
{
    // FFilling stops the many setter signals below from redrawing each time and from being counted
    // as edits; both pictures are drawn once at the end instead.
    FFilling = true;
    FIDKey = type.IDKEY;
    FStored = type;
    // Edits made to a previous record must not carry over to this one.
    FEdited.clear();
    editLabel->setText(type.LABEL);
    markOutOfRange(sedInit, type.INITVAL);
    markOutOfRange(sedSSpan, type.SSPAN);
    markOutOfRange(sedSVal, type.SVAL);
    markOutOfRange(sedEVal, type.EVAL);
    markOutOfRange(sedESpan, type.ESPAN);
    markOutOfRange(sedClose, type.CLOSEVAL);
    cboxR->setChecked(type.R);
    cboxG->setChecked(type.G);
    cboxB->setChecked(type.B);
    colorHeader->setColor(type.HTEXTCOLOR);
    colorText->setColor(type.TEXTCOLOR);
    colorBG->setColor(type.BGCOLOR);
    colorLink->setColor(type.LINKCOLOR);
    FFilling = false;
    drawSample();
    drawGraph();
}

// A database from before the range checks may hold values the spin box
// cannot show: it shows the nearest one and says what is stored.
void TTypeOptionDlg::markOutOfRange(QSpinBox* spin, int stored)
{
    // setValue clamps to the range, so a stored 150 in the 1–100 initial-value box shows 100, and
    // the tooltip names 150.
    spin->setValue(stored);
    if (stored < spin->minimum() || stored > spin->maximum())
        spin->setToolTip(QStringLiteral("保存されている値 %1 は範囲外です").arg(stored));
    else
        spin->setToolTip(QString());
}

// OK on an untouched field writes back what was stored, not the spin box's
// nearest value.
int TTypeOptionDlg::keptValue(const QSpinBox* spin, int stored) const
{
    // A stored 150 left untouched comes back as 150; a box the user changed to 90 gives 90.
    return FEdited.contains(spin) ? spin->value() : stored;
}

// Starts from what the controls show, then, when a stored record is held, puts back the stored
// curve values for the boxes the user did not change.
TTypeRecord TTypeOptionDlg::record() const
{
    TTypeRecord t = shownRecord();
    if (FStored) {
        t.INITVAL = keptValue(sedInit, FStored->INITVAL);
        t.SSPAN = keptValue(sedSSpan, FStored->SSPAN);
        t.SVAL = keptValue(sedSVal, FStored->SVAL);
        t.EVAL = keptValue(sedEVal, FStored->EVAL);
        t.ESPAN = keptValue(sedESpan, FStored->ESPAN);
        t.CLOSEVAL = keptValue(sedClose, FStored->CLOSEVAL);
    }
    return t;
}

// Builds the record purely from the controls, with clamped spin values, so the drawings match what
// is on screen.
TTypeRecord TTypeOptionDlg::shownRecord() const
{
    TTypeRecord t;
    t.IDKEY = FIDKey;
    t.LABEL = editLabel->text();
    t.INITVAL = sedInit->value();
    t.SSPAN = sedSSpan->value();
    t.SVAL = sedSVal->value();
    t.EVAL = sedEVal->value();
    t.ESPAN = sedESpan->value();
    t.CLOSEVAL = sedClose->value();
    t.R = cboxR->isChecked();
    t.G = cboxG->isChecked();
    t.B = cboxB->isChecked();
    t.HTEXTCOLOR = colorHeader->color();
    t.TEXTCOLOR = colorText->color();
    t.BGCOLOR = colorBG->color();
    t.LINKCOLOR = colorLink->color();
    return t;
}

// The value is kept for later graph drawing and passed to DrawPriorityGraph, and the graph is
// redrawn at once.
void TTypeOptionDlg::setLowPriority(int value)
{
    FLowPriority = value;
    drawGraph();
}

// Both pictures are drawn again each time the dialog is shown.
void TTypeOptionDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    drawSample();
    drawGraph();
}

void TTypeOptionDlg::drawGraph()
{
    // Redraws during setRecord are skipped, because setRecord draws once when it finishes.
    if (FFilling)
        return;
    // A new image the size of the label's inner area is drawn on every call and replaces the
    // label's pixmap.
    QImage image(PriorityGraphSize, QImage::Format_RGB32);
    DrawPriorityGraph(image, shownRecord(), checkEVal->isChecked(), FLowPriority);
    imagePriority->setPixmap(QPixmap::fromImage(image));
}

void TTypeOptionDlg::drawSample()
{
    if (FFilling)
        return;
    QImage image(SampleSize, QImage::Format_RGB32);
    // The sample stays at the size the note header was designed around.
    QFont font = this->font();
    font.setPixelSize(12);
    // The slider's current level goes to DrawSample together with the shown colours and R/G/B
    // flags.
    DrawSample(image, shownRecord(), TrackBar1->value(), font);
    imageFusen->setPixmap(QPixmap::fromImage(image));
}
