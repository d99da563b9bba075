@@far
\cal,farPath=SelfFilePath,farName=SelfFileName
\ret
