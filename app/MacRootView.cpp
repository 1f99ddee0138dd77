#include "app/MacRootView.h"

#include "app/BootSequence.h"
#include "app/Dock.h"
#include "app/FirstFrame.h"
#include "app/FreedMemory.h"
#include "app/NoticeBanner.h"
#include "app/TopBar.h"
#include "app/storage/MacStoreLoader.h"
#include "kit/FocusRing.h"
#include "kit/HUDBackground.h"
#include "kit/PaintAhead.h"
#include "kit/ReadingOrder.h"
#include "kit/SheetLayer.h"
#include "kit/Theme.h"
#include "model/Entry.h"
#include "platform/store/Context.h"
#include "state/MacAppState.h"
#include "state/UpdateSchedule.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kNoticeTop = 70;
constexpr int kDockBottom = 18;
constexpr int kBootFadeMs = 600;
// Letting go of records and memory waits this long after the last content went: a person who moves on
// at once is not kept waiting for it, and one burst of changes is followed by one release.
constexpr int kReleaseAfterMs = 1000;
// About one display frame: what separates two pieces of the start's work, so that the boot overlay
// draws a frame between them.
constexpr int kBootStepGapMs = 17;
constexpr std::chrono::milliseconds kBootStepGap{kBootStepGapMs};
// What painting ahead under the boot overlay may add to one of its frames.
constexpr std::chrono::milliseconds kPaintAheadBudget{4};

// The hairline under the top bar: clear, cyan, clear from edge to edge.
class GradientRule : public QWidget {
public:
    explicit GradientRule(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("topRule"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, Theme::withOpacity(Theme::cyan(), 0));
        gradient.setColorAt(0.5, Theme::withOpacity(Theme::cyan(), 0.35));
        gradient.setColorAt(1, Theme::withOpacity(Theme::cyan(), 0));
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

MacRootView::MacRootView(store::Context& context, MacAppState& state, BootSequence* starting, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(state), m_shownSpace(state.space())
{
    setObjectName(QStringLiteral("rootView"));
    m_release = new QTimer(this);
    m_release->setSingleShot(true);
    m_release->setInterval(kReleaseAfterMs);
    connect(m_release, &QTimer::timeout, this, [this] {
        m_context.trim();
        returnFreedMemory();
    });
    // Children are stacked in the order they are made: each layer below covers the ones before it.
    buildWindowLayers();
    buildTalkLayer();
    // A sequence already playing in the window goes on where it is (a finished one has nothing left).
    if (starting && !starting->isDone()) {
        m_boot = starting;
        starting->setParent(this);
        starting->setOnDone([this] { finishBoot(); });
    } else {
        m_boot = new BootSequence([this] { finishBoot(); }, this);
    }
    buildSheetLayers();
    followStateAndStore();
    showInitialContent();
}

void MacRootView::buildWindowLayers()
{
    m_background = new HUDBackground(this);

    m_column = new QWidget(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new TopBar(m_context, m_state, m_column);
    m_topBar->setContentsMargins(24, 14, 24, 10);
    column->addWidget(m_topBar);
    column->addWidget(new GradientRule(m_column));
    m_spaceHost = new QWidget(m_column);
    m_spaceHost->setObjectName(QStringLiteral("spaceHost"));
    auto* spaceLayout = new QVBoxLayout(m_spaceHost);
    // The deep bottom inset keeps the content clear of the dock.
    spaceLayout->setContentsMargins(40, 24, 40, 104);
    spaceLayout->setSpacing(0);
    column->addWidget(m_spaceHost, 1);

    m_dock = new Dock(m_state, this);
    m_banner = new NoticeBanner(this);
    m_banner->hide();
}

void MacRootView::buildTalkLayer()
{
    m_talkLayer = new TalkLayer([this] { m_state.setTalking(false); }, this);
}

void MacRootView::buildSheetLayers()
{
    const auto addSheet = [this](RootSheet sheet, const QString& name, std::function<void()> lower) {
        auto* layer = new SheetLayer(this);
        layer->setObjectName(name);
        connect(layer, &SheetLayer::dismissRequested, this, std::move(lower));
        m_sheets[sheet] = layer;
    };
    addSheet(RootSheet::ask, QStringLiteral("askSheet"), [this] { m_state.setShowAsk(false); });
    addSheet(RootSheet::settings, QStringLiteral("settingsSheet"),
             [this] { m_state.setShowSettings(false); });
    addSheet(RootSheet::lifeMap, QStringLiteral("lifeMapSheet"), [this] { m_state.setShowLifeMap(false); });
    m_digInSheet = new SheetLayer(this);
    m_digInSheet->setObjectName(QStringLiteral("digInSheet"));
    connect(m_digInSheet, &SheetLayer::dismissRequested, this,
            [this] { m_state.setDigInEntryID(std::nullopt); });
}

void MacRootView::followStateAndStore()
{
    connect(&m_state, &MacAppState::spaceChanged, this, &MacRootView::showSpace);
    connect(&m_state, &MacAppState::noticeChanged, this, &MacRootView::showNotice);
    connect(&m_state, &MacAppState::talkingChanged, this, &MacRootView::followTalking);
    connect(&m_state, &MacAppState::showAskChanged, this, [this] { followSheet(RootSheet::ask); });
    connect(&m_state, &MacAppState::showSettingsChanged, this, [this] { followSheet(RootSheet::settings); });
    connect(&m_state, &MacAppState::showLifeMapChanged, this, [this] { followSheet(RootSheet::lifeMap); });
    connect(&m_state, &MacAppState::digInEntryIDChanged, this, &MacRootView::followDigIn);
    // An entry that was not there yet (still on its way from the phone) opens its sheet when it lands.
    const auto entryArrived = [this](store::Record* record) {
        if (!m_digInEntry && m_state.digInEntryID() && dynamic_cast<Entry*>(record))
            followDigIn();
    };
    connect(&m_context, &store::Context::recordInserted, this, entryArrived);
    connect(&m_context, &store::Context::propertyChanged, this, entryArrived);
    connect(&m_context, &store::Context::recordRemoved, this, &MacRootView::recordRemoved);
}

void MacRootView::showInitialContent()
{
    // The space itself is built after the first frame (see showEvent): until the boot overlay fades it
    // is covered, and building it reads the store.
    showNotice();
    followTalking();
    followSheet(RootSheet::ask);
    followSheet(RootSheet::settings);
    followSheet(RootSheet::lifeMap);
    followDigIn();

    // Checks once the window is shown, then every six hours; it goes with this window.
    m_updates = new UpdateSchedule(&m_state, this);
}

void MacRootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_everShown)
        return;
    m_everShown = true;
    // Over the whole window, so that it marks controls in layers the window holds beside this view.
    m_focusRing = new FocusRing(*window());
    // The first frame shows the boot overlay alone. Building the space under it (its queries read the
    // store) and opening the HTTP stack for the first update check (the loader's lock included) would
    // only delay that frame, so both come right after it, a frame apart: run back to back with the
    // building of this view they would hold the overlay's animation still for their sum.
    whenFirstFramePainted(this, [this] {
        m_updates->start();
        QTimer::singleShot(kBootStepGapMs, this, [this] {
            if (!m_spaceContent && !m_closing)
                showSpace();
            // Uncovered at once, the space, the bars and the backdrop would all paint for the first time
            // in the fade's first frame: they paint a few at a time under the overlay instead.
            if (m_boot && !m_booted && !m_closing)
                m_paintAhead = PaintAhead::start(this, m_boot, kBootStepGap, kPaintAheadBudget);
        });
    });
}

MacRootView::~MacRootView()
{
    // The owner hears of the end of the sequence even when the window goes first.
    m_closing = true;
    if (m_boot)
        m_boot->finishNow();
    // Contents may hold the dig-in entry or the store's queries: let them go before anything else.
    for (auto& [sheet, layer] : m_sheets)
        layer->close();
    m_digInSheet->close();
    delete m_talkContent;
}

QWidget* MacRootView::spaceContent() const
{
    return m_spaceContent;
}

QWidget* MacRootView::talkContent() const
{
    return m_talkContent;
}

BootSequence* MacRootView::bootSequence() const
{
    return m_boot;
}

void MacRootView::finishBoot()
{
    m_booted = true;
    // What is left is painted by the fade. When the window closes this runs from the overlay's hide
    // event, inside Qt's walk over this view's children: nothing of this view is deleted in place.
    if (m_paintAhead)
        m_paintAhead->stop();
    // The overlay fades to show the space: it is there by now even when no frame was painted yet (but
    // not for a window that is closing).
    if (!m_spaceContent && !m_closing && isVisible())
        showSpace();
    emit bootFinished();
    BootSequence* boot = m_boot;
    if (!boot)
        return;
    // The window beneath is usable while the overlay fades.
    boot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fade = new QVariantAnimation(boot);
    fade->setDuration(kBootFadeMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, boot,
            [boot](const QVariant& value) { boot->setOpacity(value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, boot, [this, boot] {
        boot->hide();
        boot->deleteLater();
        // What the sequence drew with goes once it is deleted, which comes first.
        releaseUnused();
    });
    fade->start();
    releaseUnused();
}

void MacRootView::releaseUnused()
{
    // The records nothing holds any more, then the memory they and the contents that went were
    // using: once the contents that went are deleted (some go later in this turn) and the person has
    // what they asked for on the screen. Each further call puts it off again.
    m_release->start();
}

void MacRootView::showSpace()
{
    const MacSpace space = m_state.space();
    m_topBar->setSpace(space);
    if (space == m_shownSpace && m_spaceContent)
        return;
    delete m_spaceContent;
    releaseUnused();
    m_shownSpace = space;
    try {
        m_spaceContent = RootContent::shared().spaceFactory(space)(environment(), m_spaceHost);
    } catch (...) {
        // A read that fails while the space is built: the window shows why instead of half a space.
        emit contentFailed(MacStoreLoader::describe(std::current_exception()));
        return;
    }
    m_spaceHost->layout()->addWidget(m_spaceContent);
}

void MacRootView::showNotice()
{
    const std::optional<QString> notice = m_state.notice();
    if (notice)
        m_banner->setText(*notice);
    m_banner->setVisible(notice.has_value());
    placeLayers();
}

void MacRootView::followTalking()
{
    const bool talking = m_state.talking();
    if (talking == (m_talkContent != nullptr) && !m_talkLayer->isFading())
        return;
    if (!talking) {
        m_talkLayer->fadeOut([this] {
            delete m_talkContent;
            releaseUnused();
        });
        return;
    }
    // Each opening starts a fresh overlay.
    delete m_talkContent;
    m_talkContent = RootContent::shared().talkFactory()(environment(), m_talkLayer);
    m_talkLayer->fadeIn(m_talkContent);
}

void MacRootView::followSheet(RootSheet sheet)
{
    bool shown = false;
    switch (sheet) {
    case RootSheet::ask:
        shown = m_state.showAsk();
        break;
    case RootSheet::settings:
        shown = m_state.showSettings();
        break;
    case RootSheet::lifeMap:
        shown = m_state.showLifeMap();
        break;
    }
    SheetLayer* layer = m_sheets.at(sheet);
    if (!shown) {
        if (layer->content())
            releaseUnused();
        layer->close();
        return;
    }
    if (layer->content())
        return;
    layer->resize(size());
    layer->setContent(RootContent::shared().sheetFactory(sheet)(environment(), layer));
    // Above any sheet the space has raised: the settings sheet can open from a space's sheet.
    layer->raise();
    layer->show();
}

void MacRootView::followDigIn()
{
    Entry* entry = nullptr;
    if (const std::optional<QUuid> id = m_state.digInEntryID()) {
        try {
            const QList<Entry*> found = m_context.fetch<Entry>(
                store::FetchDescriptor().where(QStringLiteral("id"), QVariant::fromValue(*id)));
            entry = found.value(0);
        } catch (const std::exception&) {
            // A failed lookup shows no sheet, as an entry not there yet would.
        }
    }
    if (entry == m_digInEntry && (entry == nullptr || m_digInSheet->content()))
        return;
    if (m_digInSheet->content())
        releaseUnused();
    m_digInSheet->close();
    m_digInEntry = entry;
    if (!entry)
        return;
    m_digInSheet->resize(size());
    m_digInSheet->setContent(RootContent::shared().digInFactory()(
        *entry, environment(), [this] { m_state.setDigInEntryID(std::nullopt); }, m_digInSheet));
    m_digInSheet->raise();
    m_digInSheet->show();
}

void MacRootView::recordRemoved(store::Record* record)
{
    // The sheet must not outlive its entry; the id stays set in case the entry comes back.
    if (record == m_digInEntry.get()) {
        m_digInSheet->close();
        m_digInEntry = store::Held<Entry>();
        releaseUnused();
    }
}

bool MacRootView::focusNextPrevChild(bool next)
{
    // The window's own controls, not Qt's focus chain: see ReadingOrder.
    return ReadingOrder::focusNext(this, next);
}

void MacRootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

void MacRootView::placeLayers()
{
    const QRect all = rect();
    m_background->setGeometry(all);
    m_column->setGeometry(all);
    const QSize dock = m_dock->size();
    m_dock->move((width() - dock.width()) / 2, height() - kDockBottom - (dock.height() - Dock::bleed()));
    const QSize banner = m_banner->sizeHint();
    m_banner->setGeometry((width() - banner.width()) / 2, kNoticeTop, banner.width(), banner.height());
    m_talkLayer->setGeometry(all);
    if (m_boot)
        m_boot->setGeometry(all);
    for (auto& [sheet, layer] : m_sheets)
        layer->setGeometry(all);
    m_digInSheet->setGeometry(all);
}
