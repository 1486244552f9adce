#include "viewmodels/ComponentListViewModel.h"

namespace Corvane {

ComponentListViewModel::ComponentListViewModel(ComponentService *service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{}

} // namespace Corvane
