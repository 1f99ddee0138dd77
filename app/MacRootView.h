#pragma once

#include "app/RootContent.h"
#include "app/TalkLayer.h"
#include "model/Entry.h"
#include "platform/store/Held.h"
#include "state/MacSpace.h"

#include <QPointer>
#include <QWidget>
#include <map>

class BootSequence;
class Dock;
class Entry;
class FocusRing;
class MacAppState;
class NoticeBanner;
class PaintAhead;
class QTimer;
class SheetLayer;
class TopBar;
class UpdateSchedule;

namespace store {
class Context;
class Record;
} // namespace store

// The content of every window once the store is open: the backdrop, the top bar, the current space, the
// dock, and above them the notice banner, the talk overlay, the boot overlay and the window's sheets.
// It reacts to the shared state only: every control that opens a space, a sheet or an overlay writes
// the state, and each root view on that state shows what it says. Closing a sheet or the talk overlay
// (Escape included) lowers the state's flag, which closes it in every window.
//
// The spaces, sheets and talk overlay are built from RootContent::shared(). Each root plays its own
// boot sequence once and, from its first frame on, keeps the shared update offer current while it
// lives. When a content goes
// (another space, a sheet or the overlay closing) the store lets go of the records nothing uses any
// more: a content keeps its records through live queries, the views that watch them, or store::Held.
class MacRootView : public QWidget {
    Q_OBJECT

public:
    // `starting`, when given, is the boot sequence the window already plays: the root view takes it over.
    MacRootView(store::Context& context, MacAppState& state, BootSequence* starting = nullptr,
                QWidget* parent = nullptr);
    ~MacRootView() override;

    // True once the boot sequence has finished; never false again.
    bool booted() const { return m_booted; }

    TopBar* topBar() const { return m_topBar; }
    Dock* dock() const { return m_dock; }
    // The space shown and its content. The first space is built once the window's first frame has been
    // painted (or the boot sequence has finished, if that comes first): until then there is none.
    MacSpace shownSpace() const { return m_shownSpace; }
    QWidget* spaceContent() const;
    // Visible only while the state holds a notice.
    NoticeBanner* noticeBanner() const { return m_banner; }
    // The talk overlay's layer and its content; the content is nullptr while the overlay is closed.
    QWidget* talkOverlay() const { return m_talkLayer; }
    QWidget* talkContent() const;
    // The boot overlay while it is up (fading out included); nullptr afterwards.
    BootSequence* bootSequence() const;
    SheetLayer* sheet(RootSheet sheet) const { return m_sheets.at(sheet); }
    SheetLayer* digInSheet() const { return m_digInSheet; }
    // The mark around the control that has the keyboard; made when the view is first shown.
    FocusRing* focusRing() const { return m_focusRing; }
    // The entry the dig-in sheet shows; nullptr while it is closed.
    Entry* digInEntry() const { return m_digInEntry.get(); }

signals:
    void bootFinished();
    // Building a space failed (a read of the store, for one); `error` says why for the person.
    void contentFailed(const QString& error);

protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The constructor's steps, in the order the layers stack.
    void buildWindowLayers();
    void buildTalkLayer();
    void buildSheetLayers();
    void followStateAndStore();
    void showInitialContent();

    void finishBoot();
    void showSpace();
    void showNotice();
    void followTalking();
    void followSheet(RootSheet sheet);
    void followDigIn();
    void recordRemoved(store::Record* record);
    void placeLayers();
    void releaseUnused();
    RootEnvironment environment() { return {m_context, m_state, *this}; }

    store::Context& m_context;
    MacAppState& m_state;
    bool m_booted = false;
    bool m_closing = false; // in the destructor: nothing more is built

    QWidget* m_background;
    QWidget* m_column;
    TopBar* m_topBar;
    QWidget* m_spaceHost;
    QPointer<QWidget> m_spaceContent;
    MacSpace m_shownSpace;
    Dock* m_dock;
    NoticeBanner* m_banner;
    TalkLayer* m_talkLayer;
    QPointer<QWidget> m_talkContent;
    QPointer<BootSequence> m_boot;
    QPointer<PaintAhead> m_paintAhead;
    std::map<RootSheet, SheetLayer*> m_sheets;
    SheetLayer* m_digInSheet;
    FocusRing* m_focusRing = nullptr;
    store::Held<Entry> m_digInEntry;
    QTimer* m_release; // runs releaseUnused()'s work once the window has been left alone a moment
    UpdateSchedule* m_updates = nullptr;
    bool m_everShown = false; // its first frame is awaited, or was
};
