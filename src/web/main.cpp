// SPDX-License-Identifier: MIT
#include "web/page_step_counter.h"
#include "web/page_window.h"

// The page's program starts as soon as the page has loaded it: a page has no activation to wait
// for. It never returns; between its frames the browser has its turn.
int main()
{
    PageStepCounter counter;
    PageWindow window(counter);
    window.RunAnimation();
}
