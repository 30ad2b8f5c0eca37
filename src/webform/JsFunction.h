#pragma once

#include <QVariantList>

// The native code behind a click: a plain function and the object it works on
// (the forms pass themselves).
using JsCallback = void (*)(void* context);

// A native callback that a page element holds as its click handler. Shared
// ownership stands in for reference counting: the bridge keeps each bound
// function for as long as its document may call it.
class JsFunction
{
public:
    JsFunction(JsCallback callback, void* context) : m_pfnCallback(callback), m_pContext(context) {}

    // Runs the callback once, whatever the page passes along.
    void Invoke(const QVariantList& arguments = {}) const
    {
        Q_UNUSED(arguments);
        if (m_pfnCallback)
            m_pfnCallback(m_pContext);
    }

    JsCallback m_pfnCallback;
    void* m_pContext;
};
