#pragma once

#include <QPointer>

// The one process-wide instance of a form: created on first use, destroyed
// by unloading (or by whoever deletes it), and created afresh by the next
// use, which starts again from the form's load steps. A form derives from
// FormInstance<itself> and befriends it, so that only instance() makes one.
template<typename Form>
class FormInstance
{
public:
    static Form &instance()
    {
        if (!s_form)
            s_form = new Form;
        return *s_form;
    }

    // Closes and destroys the instance, if there is one.
    static void unloadInstance() { delete s_form.data(); }

    static bool isLoaded() { return !s_form.isNull(); }

private:
    static inline QPointer<Form> s_form;
};
