#include "screens/BriefPanel.h"

#include "assistant/ServiceUrls.h"
#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "features/TaskOwner.h"
#include "kit/BleedLayout.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Entry.h"
#include "model/TodoItem.h"
#include "platform/log/Log.h"
#include "platform/store/ObservationTracker.h"
#include "platform/tasks/Task.h"
#include "screens/BriefField.h"
#include "screens/LineClampText.h"
#include "screens/logic/BriefLogic.h"
#include "state/MacAppState.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <map>

namespace {

const QString kBriefPanelPairFirst = QStringLiteral("Pair with your iPhone to use Claude");
const QString kBuildFailed = QStringLiteral("Couldn't build the brief");
const QString kExportFailed = QStringLiteral("Couldn't export the brief");

BriefPanel::UrlOpener& urlOpener()
{
    static BriefPanel::UrlOpener opener;
    return opener;
}

BriefPanel::SaveFileChooser& saveFileChooser()
{
    static BriefPanel::SaveFileChooser chooser;
    return chooser;
}

bool openUrl(const QUrl& url)
{
    return urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
}

QString chooseSaveFile(QWidget* parent, const QString& path)
{
    if (saveFileChooser())
        return saveFileChooser()(parent, path);
    return QFileDialog::getSaveFileName(parent, {}, path);
}

// The builds started from any panel, by to-do id text, held until they end: a build belongs to no
// panel, so closing one does not stop it.
std::map<QString, Task>& runningBuilds()
{
    static std::map<QString, Task> builds;
    return builds;
}

// The glow of the prominent copy button spills this far beyond its body.
constexpr int kButtonBleed = 10;

// A step line: on one line while there is room, wrapped when there is not. (A wrapping label
// otherwise asks for a narrow width of its own choosing and wraps even where the row has room.)
class StepLine : public QLabel {
public:
    explicit StepLine(const QColor& color)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(withTracking(monoFont(9.5, 500), 1.2));
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, color);
        setPalette(colours);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        const int oneLine = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 2;
        return QSize(oneLine, heightForWidth(oneLine));
    }
};

// The action row: its items side by side from the leading edge, the last one at the trailing edge.
// When the width cannot hold them all, the leading ones wrap onto further rows and the last one goes
// to the end of the last row, or to a row of its own below, still trailing: no button is ever cut.
class ActionRow : public QLayout {
public:
    explicit ActionRow(int spacing) { setSpacing(spacing); }
    ~ActionRow() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addLayout(QLayout* layout)
    {
        addChildLayout(layout);
        addItem(layout);
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        int width = 0;
        for (const QLayoutItem* item : m_items)
            width += item->sizeHint().width();
        width += int(qMax<qsizetype>(0, m_items.size() - 1)) * spacing();
        return QSize(width, rowHeight());
    }
    QSize minimumSize() const override
    {
        int width = 0;
        for (const QLayoutItem* item : m_items)
            width = qMax(width, item->sizeHint().width());
        return QSize(width, heightForWidth(width));
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    int rowHeight() const
    {
        int height = 0;
        for (const QLayoutItem* item : m_items)
            height = qMax(height, item->sizeHint().height());
        return height;
    }

    // Places the items in `rect` when `apply`; returns the height they take.
    int arrange(const QRect& rect, bool apply) const
    {
        if (m_items.isEmpty())
            return 0;
        const int height = rowHeight();
        const auto place = [&](QLayoutItem* item, int x, int y) {
            const QSize size = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (height - size.height()) / 2), size));
        };
        int x = rect.left();
        int y = rect.top();
        for (qsizetype i = 0; i + 1 < m_items.size(); ++i) {
            const int width = m_items[i]->sizeHint().width();
            if (x > rect.left() && x + width > rect.right() + 1) {
                x = rect.left();
                y += height + spacing();
            }
            place(m_items[i], x, y);
            x += width + spacing();
        }
        const int trailing = m_items.last()->sizeHint().width();
        if (m_items.size() > 1 && x + trailing > rect.right() + 1)
            y += height + spacing();
        place(m_items.last(), rect.right() + 1 - trailing, y);
        return y - rect.top() + height;
    }

    QList<QLayoutItem*> m_items;
};

} // namespace

BriefPanel::BriefPanel(TodoItem* todo, const Entry* entry, SentAction onSent, MacAppState& state,
                       QWidget* parent)
    : BriefPanel(todo, entry, std::move(onSent), state, MacAICache::shared(), parent)
{
}

BriefPanel::BriefPanel(TodoItem* todo, const Entry* entry, SentAction onSent, MacAppState& state,
                       MacAICache& cache, QWidget* parent)
    : TitledPanel(QStringLiteral("Claude brief"), parent), m_todo(todo), m_entry(entry),
      m_onSent(std::move(onSent)), m_state(state), m_cache(cache),
      m_tracker(new store::ObservationTracker(this))
{
    setObjectName(QStringLiteral("briefPanel"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_emptyText = SheetText::label(
        QStringLiteral("Pick a task and Quorvel turns it into a brief you can hand to Claude."),
        SheetText::systemFont(13), Theme::ink3());
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    column->addWidget(m_emptyText);
    m_content = buildContent();
    column->addWidget(m_content);
    setBody(body);
    const int inset = TitledPanel::kInset - kButtonBleed;
    body->setContentsMargins(inset, inset, inset, inset);
    m_emptyText->setContentsMargins(kButtonBleed, kButtonBleed, kButtonBleed, kButtonBleed);

    // A burst of writes (a sync, a batch of edits) makes one new brief, after the writes.
    connect(m_tracker, &store::ObservationTracker::changed, this, &BriefPanel::refresh, Qt::QueuedConnection);
    connect(&m_cache, &MacAICache::briefsChanged, this, &BriefPanel::refresh);
    connect(&m_cache, &MacAICache::ownersChanged, this, &BriefPanel::refresh);
    connect(&m_cache, &MacAICache::buildingChanged, this, &BriefPanel::refresh);
    refresh();
}

BriefPanel::~BriefPanel() = default;

QWidget* BriefPanel::buildContent()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Room inside the content for the copy button's glow; the body's inset is smaller by as much.
    column->setContentsMargins(kButtonBleed, kButtonBleed, kButtonBleed, kButtonBleed);
    column->setSpacing(14);

    m_title = new LineClampText(SheetText::systemFont(20, QFont::Medium), Theme::ink(), 2, content);
    m_title->setObjectName(QStringLiteral("briefTitle"));
    column->addWidget(m_title);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(28);
    m_goal = new BriefField(QStringLiteral("Goal"), {}, content);
    m_doneLooksLike = new BriefField(QStringLiteral("Done looks like"), {}, content);
    m_goal->setObjectName(QStringLiteral("goalField"));
    m_doneLooksLike->setObjectName(QStringLiteral("doneField"));
    fields->addWidget(m_goal, 1, Qt::AlignTop);
    fields->addWidget(m_doneLooksLike, 1, Qt::AlignTop);
    column->addLayout(fields);

    auto* steps = new QHBoxLayout;
    steps->setSpacing(18);
    m_claudeSteps = new StepLine(Theme::cyan());
    m_youSteps = new StepLine(Theme::amber());
    m_claudeSteps->setObjectName(QStringLiteral("claudeSteps"));
    m_youSteps->setObjectName(QStringLiteral("youSteps"));
    steps->addWidget(m_claudeSteps, 0, Qt::AlignVCenter);
    steps->addWidget(m_youSteps, 0, Qt::AlignVCenter);
    steps->addStretch(1);
    column->addLayout(steps);

    auto* actions = new ActionRow(8);
    m_copyButton = new HUDButton(QStringLiteral("Copy brief"), true, Theme::cyan(), content);
    m_openButton = new HUDButton(QStringLiteral("Open in Claude"), false, Theme::cyan(), content);
    m_exportButton = new HUDButton(QStringLiteral("Export"), false, Theme::cyan(), content);
    m_buildButton = new HUDButton(QStringLiteral("Build with Claude"), false, Theme::cyan(), content);
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    m_openButton->setObjectName(QStringLiteral("openButton"));
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_buildButton->setObjectName(QStringLiteral("buildButton"));
    m_openButton->setSymbol(QStringLiteral("arrow.up.right"));
    m_exportButton->setSymbol(QStringLiteral("arrow.down.to.line"));
    m_buildButton->setSymbol(QStringLiteral("sparkles"));
    // "Copied" and "Building…" take the room of the labels they replace: the row never reflows.
    m_copyButton->setLabelsInTurn({QStringLiteral("Copy brief"), QStringLiteral("Copied")});
    m_buildButton->setLabelsInTurn({QStringLiteral("Building…")});
    // The copy button's glow spills over the panel's inset, so its body lines up with the text.
    actions->addLayout(new BleedLayout(m_copyButton, m_copyButton->buttonStyle().bleed()));
    actions->addWidget(m_openButton);
    actions->addWidget(m_exportButton);
    actions->addWidget(m_buildButton);
    column->addLayout(actions);

    connect(m_copyButton, &QAbstractButton::clicked, this, &BriefPanel::copyBrief);
    connect(m_openButton, &QAbstractButton::clicked, this, &BriefPanel::openInAssistant);
    connect(m_exportButton, &QAbstractButton::clicked, this, &BriefPanel::exportBrief);
    connect(m_buildButton, &QAbstractButton::clicked, this, &BriefPanel::build);
    return content;
}

void BriefPanel::setTodo(TodoItem* todo, const Entry* entry)
{
    if (todo == m_todo && entry == m_entry)
        return;
    m_todo = todo;
    m_entry = entry;
    refresh();
}

QString BriefPanel::subtitle() const
{
    return header()->meta();
}

void BriefPanel::refresh()
{
    m_tracker->reset();
    m_emptyText->setVisible(m_todo == nullptr);
    m_content->setVisible(m_todo != nullptr);
    if (!m_todo) {
        setMeta({});
        m_brief = {};
        return;
    }
    QString key;
    TaskOwner owner = TaskOwner::you;
    m_tracker->track([&] {
        key = MacAI::todoKey(m_todo->id());
        owner = TaskOwner::of(*m_todo);
        m_brief = TaskBrief::make(*m_todo, m_entry);
    });
    const bool building = m_cache.building().contains(key);
    setMeta(BriefLogic::subtitle(owner, m_cache.briefs().contains(key)));
    m_title->setText(m_brief.title);
    m_goal->setText(m_brief.goal);
    m_doneLooksLike->setText(m_brief.doneLooksLike);
    // Only the display is in capitals; the texts keep their case.
    m_claudeSteps->setText(BriefLogic::stepLine(QStringLiteral("Claude: "), m_brief.claudeSteps).toUpper());
    m_youSteps->setText(BriefLogic::stepLine(QStringLiteral("You: "), m_brief.youSteps).toUpper());
    m_buildButton->setText(BriefLogic::buildLabel(building, m_brief.isAI));
    m_buildButton->setEnabled(!building);
    showCopied();
}

void BriefPanel::showCopied()
{
    m_copyButton->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy brief"));
}

void BriefPanel::copyBrief()
{
    if (!m_todo)
        return;
    QGuiApplication::clipboard()->setText(m_brief.prompt);
    const QPointer<BriefPanel> self(this);
    if (m_onSent)
        m_onSent(m_todo->id());
    if (!self)
        return;
    m_copied = true;
    showCopied();
    // Each copy ends its own "Copied": the first reset can cut a later copy's short.
    QTimer::singleShot(kCopiedDuration, this, [this] {
        m_copied = false;
        showCopied();
    });
}

void BriefPanel::openInAssistant()
{
    if (!m_todo)
        return;
    const std::optional<QUrl> link = BriefLogic::webChatLink(ServiceUrls::webChatUrl(), m_brief.prompt);
    if (!link) {
        qCWarning(logApp) << "The web chat's address is not an https address; nothing opened";
        return;
    }
    const QUuid id = m_todo->id();
    // Only a brief that reached the browser counts as handed over.
    if (!openUrl(*link))
        return;
    if (m_onSent)
        m_onSent(id);
}

void BriefPanel::exportBrief()
{
    if (!m_todo)
        return;
    // The file dialog runs its own event loop, in which this panel may go: keep what is needed.
    const TaskBrief brief = m_brief;
    MacAppState& state = m_state;
    const QString path =
        chooseSaveFile(window(), BriefLogic::exportSuggestedPath(BriefLogic::exportFileName(brief.title)));
    if (path.isEmpty())
        return;
    if (!BriefLogic::writeExport(path, brief)) {
        qCWarning(logApp) << "The brief could not be exported";
        state.flash(kExportFailed);
    }
}

void BriefPanel::build()
{
    if (!m_todo)
        return;
    if (!MacAI::isAvailable()) {
        m_state.setShowSettings(true);
        m_state.flash(kBriefPanelPairFirst);
        return;
    }
    const QString key = MacAI::todoKey(m_todo->id());
    // Whoever started it, one build per to-do at a time.
    if (m_cache.building().contains(key))
        return;
    m_cache.insertBuilding(key);
    const QPointer<MacAppState> state(&m_state);
    const QPointer<MacAICache> cache(&m_cache);
    // The shared cache receives the outcome, so the build ends the same whether or not the panel lives.
    runningBuilds().insert_or_assign(key,
                                     MacAI::brief(&MacAICache::shared(), *m_todo, m_entry,
                                                  [key, state, cache](MacAI::Outcome<MacAI::Brief> outcome) {
                                                      if (!outcome.ok() && state)
                                                          state->flash(kBuildFailed);
                                                      if (cache)
                                                          cache->removeBuilding(key);
                                                      runningBuilds().erase(key);
                                                  }));
}

void BriefPanel::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

void BriefPanel::setSaveFileChooser(SaveFileChooser chooser)
{
    saveFileChooser() = std::move(chooser);
}
