// 起動スクリプト: 表示テスト
@@top
@@@!lib\common.s
\msg,"表示テスト//そのまま"\wait   // 表 ends in the byte of a backslash
@@@!lib\common.s
/* ブロック
   コメント */\call,"@@common"
	タイトル画面
@@!quiet
\sys,"ー"
