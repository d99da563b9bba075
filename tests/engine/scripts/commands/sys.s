// Cases of the "sys" object's commands: each label is one case and ends
// waiting for a click; the test checks what it left.
@@top
\halt

@@lk_empty
\lk,0
\lk
\halt

@@lk_zero
\lk
\lk,0
\halt

@@in_out_empty
\in,5
\out,6
\in
\out
\halt

@@masks
\in,1+2
\out,4
\lkc,16
\ckc,32
\halt

@@run_zero
\run,5
\run,0
\halt

@@run_set
\run,123
\halt

@@p_seven
\p,2
\p,7
\halt

@@p_zero
\p,0
\halt

@@n_ruby
\n,"old","old","old","old"
\n,"[ruby]Name",,,
\halt

@@n_nested
\n,"a[b[c]d]e","[x]y[z]"
\halt

@@eve_onframe
\eve,"OnFrame",@@tick
\halt

@@eve_other
\eve,"OnFrame",@@tick
\eve,"OnClick",@@other
\halt

@@label_written
\sr,@@back
\halt

@@label_computed
\dcl,str,where
\cal,where="@@back"
\sret,where
\halt

@@scene_skip
\ss,2
\halt

@@layouts
\mf,"menu.dat"
\lf,"load.dat"
\sf,"save.dat"
\hf,"log.dat"
\halt

@@exit
\e
\halt

@@exit_question
\ee,@@ask
\halt

@@menu
\m
\halt

@@menu_label
\m,@@mymenu
\halt

@@log
\h,"@@"+"log"
\halt

@@reset_question
\rr
\halt

@@reset_to
\r,@@landing,"commands\sys.s"
\halt

@@save
\s
\halt

@@load
\l
\halt

@@config
\c
\halt

@@quick_save
\qs
\halt

@@quick_load
\ql
\halt

@@scene_return
\rsr
\halt

@@minimise
\fm
\halt

@@landing
\halt

// An endless loop: each pass adds one.
@@endless
\dcl,int,passes
\run,2147483647
@@again
\cal,passes=passes+1
\jmp,@@again

// Script positions two routines down.
@@deep
\sub,@@first
@@first
\sub,@@second
@@second
\halt
