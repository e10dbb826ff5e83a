/* The built licence corpus, placed in read-only data at assembly time. */
    .section .rodata.permatch_corpus, "a"
    .balign 16
    .globl permatch_corpus_begin
    .globl permatch_corpus_end
permatch_corpus_begin:
    .incbin PERMATCH_CORPUS_FILE
permatch_corpus_end:
    .byte 0
    .section .note.GNU-stack, "", @progbits
