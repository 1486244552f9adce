/*
 * Keeps a guarded pointer to the request given to setRequest, which the destructor uses to cancel
 * unfinished work.
 */
#include "core/network/JLCDatasheet.h"

#include "core/network/AsyncNetworkRequest.h"

namespace Corvane {

JLCDatasheet::JLCDatasheet(QObject *parent)
    : QObject(parent)
{}

JLCDatasheet::~JLCDatasheet()
{
    if (m_request && !m_request->isCompleted()) {
        m_request->cancel();
        m_request = nullptr;
    }
    m_busy = false;
}

void JLCDatasheet::setRequest(AsyncNetworkRequest *request)
{
    // A replaced request is just forgotten, neither cancelled nor deleted.
    m_request = request;
    m_busy = request != nullptr;
}

} // namespace Corvane
