// Linked before a test program built for WebAssembly: Node's environment
// becomes the program's, as the shell's is a native program's, so that
// NUVUTILS_FORCE_SCALAR reaches it.
Module['preRun'] = (Module['preRun'] || []).concat([function () { Object.assign(ENV, process.env); }]);
