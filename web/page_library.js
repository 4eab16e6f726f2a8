// SPDX-License-Identifier: MIT
// The functions of page_script.h: what the program asks of the page (page.js).
mergeInto(LibraryManager.library, {
  zaveth_page_title: function (title) {
    ZavethPage.setTitle(UTF8ToString(title));
  },
  zaveth_take_frame: function (slot, rgba, width, height) {
    ZavethPage.takeFrame(slot, HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
  },
  zaveth_show_frame: function (slot) {
    ZavethPage.showFrame(slot);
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
    HEAP32[input >> 2] = next.kind;
    HEAP32[(input + 4) >> 2] = next.code || 0;
    HEAPF64[(input + 8) >> 3] = next.x || 0;
    HEAPF64[(input + 16) >> 3] = next.y || 0;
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
