#pragma once

class ItemFactory;

// Registers every item kind of the program with the factory: the program, the tests and the
// benchmarks call it at start, before any item is made. Each item class adds its tag here;
// the dialogs that the scene and the kinds open through hooks are given here too.
void registerProgramItemKinds();
