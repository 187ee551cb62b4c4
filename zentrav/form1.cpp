// Zentrav's window: its set-up, the moves between pages, and the ways out.
#include "form1.h"

#include "ui_benchcolumn.h"
#include "ui_benchgroup.h"
#include "ui_form1.h"

#include "records/datafiles.h"
#include "toolkit/formfonts.h"
#include "toolkit/guarded.h"
#include "toolkit/print.h"
#include "toolkit/webbrowser.h"

#include <QCloseEvent>
#include <QFile>

// The artwork lives in the static library zentrav_core, whose resource
// object the linker keeps only when something refers to it.
static void initArtResources()
{
    Q_INIT_RESOURCE(art);
}

namespace zentrav {

TForm1::TForm1(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>())
{
    initArtResources();
    ui_->setupUi(this);
    // A title bar with no close, minimize or maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    move(17, 0);
    toolkit::applyFontPixelSizes(this);
    bench_ = ui_->BenchGroup1->ui();
    column_ = ui_->BenchColumn1->ui();
    connectEvents();
    connectBenchEvents();
    // The whole set-up runs before the window is first shown.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::connectEvents()
{
    ui_->dxfColorButton2->OnClick = [this] { dxfColorButton2Click(); };
    ui_->dxfColorButton4->OnClick = [this] { BitBtn4Click(); };
    ui_->dxfColorButton3->OnClick = [this] { dxfColorButton3Click(); };
    ui_->glSpeedButton1->OnClick = [this] { BitBtn6Click(); };
    ui_->dxfTimer1->OnEndOfTime = [this] { dxfTimer1EndOfTime(); };
    ui_->dxfColorButton1->OnClick = [this] { dxfColorButton1Click(); };
    ui_->BitBtn1->OnClick = [this] { BitBtn1Click(); };
    ui_->BitBtn2->OnClick = [this] { BitBtn2Click(); };
}

void TForm1::FormCreate()
{
    // Without its document the window still opens on the title page, with an
    // empty instructions box: the error box tells why, and the set-up goes on.
    toolkit::guarded([this] {
        ui_->RichEdit1->loadFromFile(QFile::decodeName(records::dataPath(records::kInstructionsFile).c_str()));
    });

    // The scheme and its overlays at the places of the bench form, so that each
    // overlay lies exactly over its switch (move takes left, top).
    bench_->ISh->move(3, 3);
    bench_->PSh->resize(559, 266);
    bench_->IS1->move(9, 75);
    bench_->IS2->move(214, 140);
    bench_->IS3->move(299, 113);
    bench_->IS4->move(271, 78);
    bench_->IS5->move(388, 142);
    bench_->IS6->move(423, 81);
    bench_->IS7->move(402, 4);
    bench_->IS8->move(521, 124);
    bench_->IS9->move(248, 109);

    bench_->STP1->setCaption(QString());
    bench_->STP2->setCaption(QString());

    ui_->Nb1->setActivePage(QStringLiteral("1_1"));
}

void TForm1::dxfColorButton2Click()
{
    ui_->Nb1->setActivePage(QStringLiteral("1"));
}

void TForm1::dxfColorButton3Click()
{
    ui_->Nb1->setActivePage(QStringLiteral("2"));
    // No way leads back to the theory page: its page ends here, and nothing
    // of it (a script that runs on, the memory it took) outlives it.
    ui_->WebBrowser1->closePage();
}

void TForm1::dxfColorButton1Click()
{
    // Each step raises its I/O error and stops the leaving there. Only open files
    // are closed, and the record is written only with the journal open, so that
    // the student can leave after any failure of the test.
    if (QuestFile.isOpen())
        QuestFile.close();
    if (StudFile.isOpen()) {
        WriteStudentBack();
        StudFile.close();
    }
    closeByProgram();
}

void TForm1::BitBtn1Click()
{
    // Nothing is pending: every measurement has written the record already. The
    // journal closes as the program ends.
    closeByProgram();
}

void TForm1::BitBtn2Click()
{
    toolkit::printWindowToFit(this);
}

void TForm1::PrepareTheoryPage(std::function<void()> ready)
{
    ui_->WebBrowser1->OnEngineReady = std::move(ready);
    ui_->WebBrowser1->preload();
}

void TForm1::WatchTheoryPage(std::function<void(bool ok)> loaded)
{
    ui_->WebBrowser1->OnDocumentComplete = std::move(loaded);
}

void TForm1::closeByProgram()
{
    closingByProgram_ = true;
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The frame offers no close button, and a close that the window manager
    // asks for anyway is refused: the student leaves through the program's own buttons.
    if (closingByProgram_)
        event->accept();
    else
        event->ignore();
}

} // namespace zentrav
