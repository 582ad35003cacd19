// Runtime helpers that SDL's inline JS uses without declaring them; the game asks for them once
// at start so the linker keeps them.
mergeInto(LibraryManager.library, {
  sightline_keep_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  sightline_keep_sdl_helpers: function () {},
});
