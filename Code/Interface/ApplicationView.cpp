/*
 * Keeps the current view pointer, which starts at and falls back to a static windowless view when
 * given null.
 */
#include "Interface/ApplicationView.h"

#include "Interface/WindowlessApplicationView.h"

namespace {

WindowlessApplicationView sWindowless;
ApplicationView* sApplicationView = &sWindowless;

}  // namespace

ApplicationView& Application()
{
    return *sApplicationView;
}

void InstallApplicationView(ApplicationView* view)
{
    sApplicationView = view != nullptr ? view : &sWindowless;
}
