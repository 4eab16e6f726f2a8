// SPDX-License-Identifier: MIT
// The functions of page_script.h: what the program asks of the page (page.js).
mergeInto(LibraryManager.library, {
  zaveth_page_set_up: function (facts) {
    ZavethPage.setUp(JSON.parse(UTF8ToString(facts)));
  },
  zaveth_take_frame: function (slot, rgba, width, height) {
    ZavethPage.takeFrame(slot, HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
  },
  zaveth_show_frame: function (slot) {
    ZavethPage.showFrame(slot);
  },
  zaveth_show_motion: function (motion) {
    ZavethPage.showMotion(UTF8ToString(motion));
  },
  zaveth_yield__deps: ['$Asyncify'],
  zaveth_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      ZavethPage.yieldThen(wakeUp);
    });
  },
  zaveth_next_input: function (input) {
    var next = ZavethPage.nextInput();
    if (!next) return 0;
    // Where the program says PageInput's fields lie, and its numbers for the kinds' names.
    var layout = ZavethPage.inputLayout();
    HEAP32[(input + layout.kind) >> 2] = layout.kinds[next.kind];
    HEAP32[(input + layout.code) >> 2] = next.code || 0;
    HEAPF64[(input + layout.x) >> 3] = next.x || 0;
    HEAPF64[(input + layout.y) >> 3] = next.y || 0;
    return 1;
  },
  // Suspends the program and never wakes it.
  zaveth_end__deps: ['$Asyncify'],
  zaveth_end: function () {
    return Asyncify.handleSleep(function () {
      ZavethPage.end();
    });
  },
});
