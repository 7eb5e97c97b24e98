// The dialogue driver: banner, the two questions, the root folder, the tree
// walk and the verdict.
#ifndef VERRANT_DIALOGUE_DIALOGUE_H
#define VERRANT_DIALOGUE_DIALOGUE_H

// Runs the whole dialogue on the console; returns the exit status: 0 when it
// did what was asked (left at N, or made the tree), 1 when the root was not
// made, the input ended at the drive question, a working buffer was refused
// or output could not be written.
int run_dialogue();

#endif
