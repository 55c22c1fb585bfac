#include "app/Composition.h"

#include "app/TForm1.h"
#include "frames/FramesPage.h"
#include "help/HelpCommands.h"
#include "help/TAboutBox.h"
#include "map/TForm4.h"
#include "platform/Dialogs.h"
#include "playback/PlaybackPages.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "report/ReportExport.h"
#include "store/TForm2.h"
#include "store/TForm3.h"
#include "tables/TablesPage.h"
#include "text/TextRoutines.h"

#include <QApplication>
#include <QScreen>
#include <QTabWidget>

namespace orvanta {

Composition::Composition(Dialogs& dialogs, DocumentOpener& opener, const QString& exeDir)
    : dialogs_(dialogs), opener_(opener) {
    // The main window first; its pages need the workspace names and the flags.
    dispatch = std::make_unique<PageDispatch>(state, PageCommands{});
    Form1 = std::make_unique<TForm1>(state, *dispatch);
    PrepareNames(exeDir);

    scenePage = new ScenePage(state, dialogs_);
    framesPage = new FramesPage(state, dialogs_);
    tablesPage = new TablesPage(state);
    sourcePage = new SourcePage(state, dialogs_, grid);
    Form1->SetPages({scenePage, framesPage, tablesPage, sourcePage},
                    {scenePage->StatusBar1, framesPage->StatusBar2, tablesPage->StatusBar3, sourcePage->StatusBar4});
    playback = std::make_unique<PlaybackPages>(*scenePage, *sourcePage);

    dispatch->SetCommands(PageCommands{
        [this] { scenePage->BitBtn3Click(); }, [this] { scenePage->BitBtn4Click(); },
        [this] { scenePage->Stopscene1Click(); }, [this] { framesPage->OpenPellux1Click(); },
        [this] { framesPage->ClosePellux1Click(); }, [this] { tablesPage->MakeTables1Click(); },
        [this] { sourcePage->BitBtn7Click(); }, [this] { sourcePage->BitBtn8Click(); },
        [this] { sourcePage->Stopsource1Click(); }});

    // Speed and volume once, so that their texts and the level are right before anything plays;
    // then the page handler, which shows the first page's status bar and loads nothing yet.
    scenePage->TrackBar4Change();
    scenePage->TrackBar5Change();
    Form1->PageControl1Change();

    Form2 = std::make_unique<TForm2>(state, dialogs_, grid);
    Form3 = std::make_unique<TForm3>(state, dialogs_, *Form2);
    Form4 = std::make_unique<TForm4>(state, grid);
    // Rebuilds started by the map window's own controls report their failures here.
    Form4->SetFailureDisplay([this](const QString& message) { dialogs_.ShowMessage(message); });
    AboutBox = std::make_unique<TAboutBox>(opener_);
    report = std::make_unique<ReportExport>(state, dialogs_, opener_, grid, [this] { return Form2->Database(); });
    help = std::make_unique<HelpCommands>(state, opener_);

    WireMainWindow();
    WireScenesList();
    if (!workspace.error.isEmpty()) dialogs_.ShowMessage(workspace.error);
}

Composition::~Composition() {
    // The pages belong to Form1; the playback wiring must go before them.
    playback.reset();
}

void Composition::PrepareNames(const QString& exeDir) {
    state.ExeDir = exeDir;
    workspace = PrepareWorkspace();
    state.WorkDir = workspace.dir;
    state.InstanceNumber = workspace.instanceNumber;
    const QString n = IntegerText(state.InstanceNumber);
    // With an unusable workspace the names stay empty and every write into it fails visibly.
    if (!state.WorkDir.isEmpty()) {
        state.SceneVideoFile = state.WorkDir + n + QStringLiteral(".ogv");
        state.MapPageFile = state.WorkDir + n + QStringLiteral(".html");
        state.TableImageBase = state.WorkDir + n + QStringLiteral("_.jpg");
    }
    state.IpcBaseName = QStringLiteral("ORVANTA_") + n;
}

void Composition::WireMainWindow() {
    MainWindowCommands c;
    c.Open = [this] { Form2->Open1Click(); };
    c.ExportToHtml = [this] { report->ExporttoHTML1Click(); };
    c.ShowScenesList = [this] {
        Form2->show();
        Form2->raise();
    };
    c.Manual = [this] { help->Manual1Click(); };
    c.Online = [this] { help->Online1Click(); };
    c.About = [this] {
        AboutBox->move(Form1->frameGeometry().center() - AboutBox->rect().center());
        AboutBox->exec();
    };
    c.CloseQuery = [this] { framesPage->SendExit(); };
    c.FitVideo = [this] {
        if (state.SceneGraphReady) scenePage->FitVideo();
        if (state.SourceGraphReady) sourcePage->FitVideo();
    };
    c.Stopscene = [this] { scenePage->Stopscene1Click(); };
    c.Stopsource = [this] { sourcePage->Stopsource1Click(); };
    c.OpenPellux = [this] { framesPage->OpenPellux1Click(); };
    c.ClosePellux = [this] { framesPage->ClosePellux1Click(); };
    c.Showframe = [this] { framesPage->Showframe1Click(); };
    c.Imagescale = [this] { framesPage->Imagescale1Click(); };
    c.MakeTables = [this] { tablesPage->MakeTables1Click(); };
    c.Showscenetable = [this] { tablesPage->Showscenetable1Click(); };
    c.Tableimagescale = [this] { tablesPage->Tableimagescale1Click(); };
    Form1->SetCommands(std::move(c));
}

void Composition::WireScenesList() {
    SceneListHooks hooks;
    hooks.Stop = [this] { Form1->Stop1Click(); };
    hooks.FillDescription = [this] { Form3->FillFromCurrentRow(); };
    hooks.ClearDescription = [this] { Form3->Clear(); };
    hooks.RebuildMap = [this] { Form4->Show1Click(); };
    hooks.Play = [this] { Form1->Play1Click(); };
    hooks.DatabaseOpened = [this](const QString& path) {
        Form1->setWindowTitle(QStringLiteral("Orvanta - ") + path);
        sourcePage->ClearSourceLocations();
        framesPage->ResetScaleToFit();
    };
    Form2->SetHooks(std::move(hooks));
    QObject::connect(Form2.get(), &TForm2::ViewInfoRequested, Form3.get(), [this] {
        Form3->show();
        Form3->raise();
    });
    QObject::connect(Form2.get(), &TForm2::ShowMapRequested, Form4.get(), [this] {
        Form4->show();
        Form4->raise();
    });
}

}  // namespace orvanta
