/*
 * Builds the frameless, skin-shaped main dialog and connects it to the tester download. The
 * constructor creates the controls and the download, whose options carry the timing, the paths,
 * the opener and a callback that reads the Word/Txt choice. OnInitDialog places the controls,
 * shapes the window to the skin, reads the configuration, then starts the download and a timer
 * whose ticks drive it. Clicks and ticks both end in followBusyCursor, so the wait cursor tracks
 * the download. A context menu offers About and a separate records program.
 */
#include "ui/ReportDlg.h"

#include "base/MessageSink.h"
#include "link/SystemSerialDeviceMap.h"
#include "link/TimerTick.h"
#include "link/UiStepController.h"
#include "report/desktop/SystemDocumentOpener.h"
#include "ui/AboutDlg.h"
#include "ui/DialogUnits.h"
#include "ui/ProductInfo.h"
#include "ui/ResourcePaths.h"
#include "ui/SkinPainter.h"
#include "ui/SkinRegion.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <filesystem>

namespace varne {

namespace {

// The title is light on the dark top of the skin; the format choice sits on the light plate
// and needs dark text.
const QColor kTitleColour(230, 230, 230);
const QColor kPlateTextColour(24, 32, 44);

// Wide enough that "Please connect to the tester!" fits the Get Report button's face.
constexpr int kDialogFontPixels = 13;

// Setting all three text roles gives labels, group titles and button faces the same colour.
void setTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget.setPalette(palette);
}

// The style hint lets Qt fall back to another sans-serif face; a pixel size keeps the text's size
// independent of screen DPI, so it fits the skin's fixed layout.
QFont dialogFont(bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kDialogFontPixels);
    font.setBold(bold);
    return font;
}

} // namespace

CReportDlg::CReportDlg(MessageSink& messages, QWidget* parent)
    : CReportDlg(messages, std::make_unique<SystemSerialDeviceMap>(), nullptr, parent) {}

// download_ is built from references to deviceMap_, buttonView_ and messages_, and from
// downloadOptions(), which reads opener_; those must already be initialized, which holds only if
// they are declared before download_. A null opener is replaced by SystemDocumentOpener.
CReportDlg::CReportDlg(MessageSink& messages, std::unique_ptr<SerialDeviceMap> deviceMap,
                       std::unique_ptr<DocumentOpener> opener, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), messages_(messages),
      deviceMap_(std::move(deviceMap)),
      opener_(opener ? std::move(opener) : std::make_unique<SystemDocumentOpener>()),
      m_skin(QString::fromUtf8(kSkinResourcePath)), m_title(this), m_groupFormat(this),
      m_radioWord(this), m_radioText(this), m_btnRefresh(this), m_btnAbout(this), m_btnExit(this),
      m_btnGetReport(this), buttonView_(m_btnGetReport),
      download_(downloadOptions(), *deviceMap_, buttonView_, messages_) {
    OnInitDialog();
}

TesterDownloadOptions CReportDlg::downloadOptions() {
    TesterDownloadOptions options;
    options.timing = SerialTiming::faithful();
    options.paths = BuildPaths();
    // The choice is read each time the callback runs, so it is the radio buttons' state at
    // download time that counts.
    options.output = [this] { return chosenOutput(); };
    // Only a raw pointer is handed over; opener_ remains owned by the dialog.
    options.opener = opener_.get();
    return options;
}

CReportDlg::~CReportDlg() = default;

void CReportDlg::OnInitDialog() {
    placeControls();

    QIcon icon;
    icon.addFile(QString::fromUtf8(kIconResourcePath));
    icon.addFile(QString::fromUtf8(kSmallIconResourcePath));
    setWindowIcon(icon);
    setWindowTitle(QString::fromUtf8(kProductTitle));

    // The window is the skin: its size, and its shape where the key colour is cut out. The
    // ground outside the shape stays transparent, so the outline holds also where a window
    // system ignores the mask.
    if (!m_skin.isNull()) {
        setFixedSize(m_skin.size());
    }
    // Pixels within kSkinTolerance of the key colour are cut out; an empty shape_ leaves the
    // window unmasked.
    shape_ = BuildSkinRegion(m_skin, kSkinKeyColour, kSkinTolerance);
    setAttribute(Qt::WA_TranslucentBackground);
    if (shape_) {
        setMask(*shape_);
    }

    // The configuration is read before start(), so the download begins with it.
    download_.readConfiguration();

    // Word is the default format.
    m_radioWord.setChecked(true);
    download_.start();
    connect(&timer_, &QTimer::timeout, this, &CReportDlg::OnTimer);
    // Each timeout advances the download by kDialogTickMs, the same interval the timer runs at.
    timer_.start(kDialogTickMs);
}

void CReportDlg::placeControls() {
    setFont(dialogFont(false));

    m_title.setText(QString::fromUtf8(kProductTitle) + ' ' + QString::fromUtf8(kProductVersion));
    m_title.setGeometry(DialogUnitRect(15, 6, 149, 8));
    m_title.setFont(dialogFont(true));
    setTextColour(m_title, kTitleColour);

    m_groupFormat.setTitle(QStringLiteral("Report Format"));
    m_groupFormat.setGeometry(DialogUnitRect(34, 52, 138, 39));
    m_groupFormat.setFont(dialogFont(true));
    setTextColour(m_groupFormat, kPlateTextColour);

    m_radioWord.setText(QStringLiteral("Word format report"));
    m_radioWord.setGeometry(DialogUnitRect(59, 61, 91, 12));
    m_radioText.setText(QStringLiteral("Txt  format report"));
    m_radioText.setGeometry(DialogUnitRect(59, 76, 93, 10));
    for (QRadioButton* radio : {&m_radioWord, &m_radioText}) {
        setTextColour(*radio, kPlateTextColour);
    }

    const auto placeButton = [](CSkinButton& button, const char* text, const QRect& where) {
        button.setText(QString::fromUtf8(text));
        button.setGeometry(where);
        button.setFont(dialogFont(true));
        // No default button: Enter ends the dialog, whichever button has the focus.
        button.setAutoDefault(false);
        button.setDefault(false);
    };
    placeButton(m_btnRefresh, "Refresh", DialogUnitRect(7, 99, 33, 24));
    placeButton(m_btnGetReport, kGetReportText, DialogUnitRect(43, 96, 119, 28));
    placeButton(m_btnAbout, "About...(&A)", DialogUnitRect(43, 126, 119, 28));
    placeButton(m_btnExit, "Exit(&E)", DialogUnitRect(43, 156, 119, 28));
    // "Refresh" stays hidden and does nothing.
    m_btnRefresh.hide();

    connect(&m_btnGetReport, &QPushButton::clicked, this, &CReportDlg::OnGetReport);
    connect(&m_btnAbout, &QPushButton::clicked, this, &CReportDlg::OnAbout);
    connect(&m_btnExit, &QPushButton::clicked, this, &CReportDlg::OnExit);
}

std::unique_ptr<QMenu> CReportDlg::makeWindowMenu() {
    auto menu = std::make_unique<QMenu>(this);
    QAction* about = menu->addAction(QString::fromUtf8(kAboutMenuText));
    // The About action goes through OnSysCommand with kAboutCommandId, which ends in OnAbout.
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommandId); });
    QAction* records = menu->addAction(QStringLiteral("Records..."));
    connect(records, &QAction::triggered, this, [this] { OpenRecordsWindow(); });
    return menu;
}

// The cursor is updated straight after the click instead of waiting up to one tick.
void CReportDlg::OnGetReport() {
    download_.OnGetReport();
    followBusyCursor();
}

bool CReportDlg::OpenRecordsWindow() {
    // The records window is a program of its own, beside this one (or on the PATH). It opens
    // this dialog's library; a library named by VARNE_LIBRARY it finds there itself.
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/varne-records");
    // Falls back to a PATH search when there is no executable next to this program; findExecutable
    // returns an empty string if that also fails.
    if (!QFileInfo(program).isExecutable()) {
        program = QStandardPaths::findExecutable(QStringLiteral("varne-records"));
    }
    QStringList arguments;
    // --library is passed only when the environment variable is unset or empty, naming the default
    // library derived from the text report path; it is made absolute because the child process may
    // start in another directory.
    if (qEnvironmentVariableIsEmpty(library::kLibraryEnvironmentVariable)) {
        arguments << QStringLiteral("--library")
                  << QFile::decodeName(
                         std::filesystem::absolute(
                             library::DefaultLibraryFile(download_.paths().textReportPath))
                             .string()
                             .c_str());
    }
    // startDetached lets the records program outlive this dialog; an empty or unstartable program
    // produces one error message.
    if (program.isEmpty() || !QProcess::startDetached(program, arguments)) {
        messages_.error("The records window (varne-records) could not be started.");
        return false;
    }
    return true;
}

void CReportDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CReportDlg::OnExit() {
    close();
}

void CReportDlg::OnSysCommand(int commandId) {
    // The low four bits are cleared before the comparison.
    if ((commandId & ~0xF) == kAboutCommandId) {
        OnAbout();
    }
}

void CReportDlg::OnTimer() {
    download_.tick(kDialogTickMs);
    followBusyCursor();
    // Emitted after the download has advanced and the cursor has been updated.
    emit ticked();
}

// The wait cursor covers the whole window, its buttons included, while a download runs.
void CReportDlg::followBusyCursor() {
    if (download_.busy()) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
    }
}

ReportOutput CReportDlg::chosenOutput() const {
    return m_radioWord.isChecked() ? ReportOutput::Word : ReportOutput::Text;
}

void CReportDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The translucent background set in OnInitDialog keeps pixels outside shape_ clear.
    PaintSkin(painter, m_skin, shape_);
}

void CReportDlg::keyPressEvent(QKeyEvent* event) {
    // Enter accepts the dialog from any control, consistent with no button being a default.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event); // Escape rejects
}

// The window has no caption: it is moved by dragging any point of its background.
void CReportDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    event->accept();
    // startSystemMove hands the drag to the window system; the offset for the manual move below is
    // stored only when that fails.
    if (QWindow* window = windowHandle(); window != nullptr && window->startSystemMove()) {
        return;
    }
    // The offset of the cursor from the window's top-left: a press at global (300,200) with the
    // window at (250,180) stores (50,20).
    grabOffset_ = event->globalPosition().toPoint() - pos();
}

void CReportDlg::mouseMoveEvent(QMouseEvent* event) {
    // Moves the window only during a manual drag begun in mousePressEvent, and only while the left
    // button is still held.
    if (grabOffset_ && (event->buttons() & Qt::LeftButton) != 0) {
        move(event->globalPosition().toPoint() - *grabOffset_);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CReportDlg::mouseReleaseEvent(QMouseEvent* event) {
    // A left release ends a manual drag; any other release goes to QDialog.
    if (event->button() == Qt::LeftButton && grabOffset_) {
        grabOffset_.reset();
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void CReportDlg::contextMenuEvent(QContextMenuEvent* event) {
    // A new menu is built for each right-click and freed on return, because exec blocks until the
    // menu closes.
    const auto menu = makeWindowMenu();
    menu->exec(event->globalPos());
}

} // namespace varne
