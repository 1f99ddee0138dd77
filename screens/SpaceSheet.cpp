#include "screens/SpaceSheet.h"

#include "kit/SheetLayer.h"

SpaceSheet::SpaceSheet(QWidget& host, QWidget* space) : QObject(space), m_layer(new SheetLayer(&host))
{
    connect(m_layer, &SheetLayer::dismissRequested, this, &SpaceSheet::dismissRequested);
}

SpaceSheet::~SpaceSheet()
{
    // The layer belongs to the window, not to the space: it must not outlive the space's records.
    delete m_layer;
}

void SpaceSheet::open(QWidget* content)
{
    if (!m_layer)
        return;
    m_layer->setContent(content);
    m_layer->raise();
    m_layer->show();
}

void SpaceSheet::close()
{
    if (m_layer)
        m_layer->close();
}

bool SpaceSheet::isOpen() const
{
    return m_layer && !m_layer->isHidden() && m_layer->content();
}

QWidget* SpaceSheet::content() const
{
    return m_layer ? m_layer->content() : nullptr;
}
