#pragma once

#include <QObject>

namespace Corvane {

class ComponentService;

// The component list of the window: the rows the user added, their validation and previews.
// For now only what the start-up needs: it is built on the component service.
class ComponentListViewModel : public QObject
{
    Q_OBJECT

public:
    explicit ComponentListViewModel(ComponentService *service, QObject *parent = nullptr);

    ComponentService *componentService() const { return m_service; }

private:
    ComponentService *m_service = nullptr;
};

} // namespace Corvane
